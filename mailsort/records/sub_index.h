// The index file of a sub: data directory + the sub's area name + ".SUB",
// laid out as common/sub_index_layout.h describes: a control record holding
// post_total, then the posts' header records in the order of arrival.
// Deleting post n renumbers the posts after it, and the file is never
// shortened.
//
// One sub is selected at a time. A window of up to 163 header records of it
// is kept in memory, so that the duplicate scan of the last 163 posts costs
// one read; the window is dropped whenever STATUS.DAT shows that another
// program changed the message base (sub_cache_state.h), and post_total is
// then read again before the next cached read.
//
// Crash safety: an append writes the new record before the count that makes
// it visible. A deletion copies the records it moves into a journal beside
// the index (area + ".SUB.DEL"), moves them, lowers the count, removes the
// journal and only then frees the text, never one another record still
// names. A run cut off in the middle of the moves leaves a record twice or
// torn; the next exclusive open completes the deletion from the journal. (An
// index cut off between moves and count by an older run shows its last post
// twice; the exclusive open drops the repeated last record too.)
#ifndef NETMAIL_MAILSORT_RECORDS_SUB_INDEX_H_
#define NETMAIL_MAILSORT_RECORDS_SUB_INDEX_H_

#include <cstdint>

#include "common/header_record.h"

inline constexpr uint32_t kHeaderWindow = 163;

// Makes sub the selected one (sub -1 only sets up the window memory). False
// when sub is outside the sub table, the window memory cannot be had, or the
// .SUB file can neither be opened nor created. force: select again even when
// the sub is selected and nothing changed.
bool SelectSub(int sub, bool force);

// Closes the selected sub's file if open, then opens it: exclusive (deny all,
// created when missing, post_total read) or shared read-only. False when the
// open fails.
bool OpenSubIndex(bool exclusive);
void CloseSubIndex();

// The header record of post n of the selected sub from the window (loaded as
// needed), or nullptr when n is 0 or above post_total or the file cannot be
// read.
const uint8_t* GetPostHeader(uint32_t n);

// Adds record after the last post. False when the file cannot be opened or a
// write fails.
bool AppendPostHeader(const HeaderBytes& record);

// Removes post n and then frees its text (unless another post names the same
// text). Nothing for an n outside 1..post_total. False when the file cannot
// be opened or a read or write fails.
bool DeletePost(uint32_t n);

// Tests: the next deletion stops as a run killed at that point would: after
// moved_bytes bytes of its moves (journal written, count not lowered), or,
// with -1, after lowering the count and before removing the journal.
void StopNextDeletionForTesting(int64_t moved_bytes);

// post_total of the selected sub as last read.
uint32_t SelectedPostTotal();
int SelectedSub();

// Forgets the selection and the window (tests).
void ResetSubIndex();

#endif  // NETMAIL_MAILSORT_RECORDS_SUB_INDEX_H_
