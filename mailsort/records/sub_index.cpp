#include "mailsort/records/sub_index.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "common/sub_index_layout.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/sub_tables.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/sub_cache_state.h"
#include "mailsort/records/text_store.h"

namespace {

constexpr uint32_t kMoveChunk = 32000;
constexpr size_t kRecord = kSubIndexRecordSize;

struct SubIndex {
  int selected = -1;
  std::string path;
  std::string journal;  // SubDeletionJournalName of the selected sub
  std::string area;
  uint32_t post_total = 0;
  int handle = -1;
  KeptFile* kept = nullptr;  // the kept file handle belongs to, if any
  bool kept_taken = false;   // handle is a deny-all use of kept
  std::vector<uint8_t> window;  // kHeaderWindow records once allocated
  uint32_t first = 0;           // post number of the window's first record
  uint32_t cached = 0;          // records the window holds
  bool valid = false;
  uint32_t last_handed = 0;
  // No deletion journal was there when last looked for, and this run has
  // written none since (see CompleteCutDeletion).
  bool no_journal = false;
};

SubIndex& Index() {
  static SubIndex index;
  return index;
}

// The index files of the subs posted to lately, kept open (at most
// kKeptSubIndexes, the one used longest ago closed first).
constexpr size_t kKeptSubIndexes = 16;
struct KeptSubIndex {
  KeptFile file;
  uint64_t last_use = 0;
};
std::map<std::string, KeptSubIndex>& KeptSubIndexes() {
  static std::map<std::string, KeptSubIndex> kept;
  return kept;
}
uint64_t g_kept_uses = 0;

KeptFile* KeptFor(const std::string& path, bool create) {
  auto& kept = KeptSubIndexes();
  auto found = kept.find(path);
  if (found == kept.end()) {
    if (!create) return nullptr;
    if (kept.size() >= kKeptSubIndexes) {
      auto oldest = kept.begin();
      for (auto i = kept.begin(); i != kept.end(); ++i) {
        if (i->second.last_use < oldest->second.last_use) oldest = i;
      }
      CloseKeptFile(&oldest->second.file);
      kept.erase(oldest);
    }
    found = kept.emplace(path, KeptSubIndex{}).first;
  }
  found->second.last_use = ++g_kept_uses;
  return &found->second.file;
}

// Tests: where the next deletion stops (see StopNextDeletionForTesting).
constexpr int64_t kNoStop = INT64_MIN;
int64_t g_stop_deletion = kNoStop;

int64_t RecordOffset(uint32_t n) { return SubIndexRecordOffset(n); }

bool ReadControl(int handle, uint8_t* control) {
  return PlatformReadAt(handle, 0, control, kRecord) == static_cast<int64_t>(kRecord);
}

// post_total of the open file; 0 when the control record cannot be read.
uint32_t ReadPostTotal(int handle) {
  uint8_t control[kRecord] = {};
  if (!ReadControl(handle, control)) return 0;
  return Get(control, kControlPostTotal);
}

bool WritePostTotal(int handle, uint32_t total) {
  uint8_t control[kRecord] = {};
  ReadControl(handle, control);
  Put(control, kControlPostTotal, static_cast<uint16_t>(total));
  return PlatformWriteAt(handle, 0, control, kRecord) == static_cast<int64_t>(kRecord);
}

// A deletion cut off after its moves leaves the last post in the last two
// records; no two posts share a whole record (each has its own serial).
void DropRepeatedLastRecord(SubIndex& x) {
  if (x.post_total < 2) return;
  uint8_t two[2 * kRecord];
  if (PlatformReadAt(x.handle, RecordOffset(x.post_total - 1), two, sizeof two) !=
      static_cast<int64_t>(sizeof two)) {
    return;
  }
  if (std::memcmp(two, two + kRecord, kRecord) != 0) return;
  if (WritePostTotal(x.handle, x.post_total - 1)) --x.post_total;
}

bool SameText(const TextLocator& a, const uint8_t* record) {
  const TextLocator b = DecodeLocator(At(record, kHeaderLocator));
  return a.storage_type == b.storage_type && a.text_ref == b.text_ref;
}

// True when one of records first..last names text, or they cannot be read.
bool TextNamedIn(int handle, uint32_t first, uint32_t last, const TextLocator& text,
                 std::vector<uint8_t>* buffer) {
  for (uint32_t from = first; from <= last;) {
    const uint32_t count = std::min<uint32_t>(last - from + 1, kMoveChunk / kRecord);
    const size_t bytes = static_cast<size_t>(count) * kRecord;
    if (PlatformReadAt(handle, RecordOffset(from), buffer->data(), bytes) !=
        static_cast<int64_t>(bytes)) {
      return true;  // cannot tell: keep the text
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (SameText(text, buffer->data() + i * kRecord)) return true;
    }
    from += count;
  }
  return false;
}

// The deletion journal: while a deletion moves records n+1..total one place
// down, a copy of them sits in the journal beside the index, so that a run
// cut off in the middle of the moves (which leaves one record twice, or one
// torn record) is completed from the copy by the next exclusive open.
//   0   8 bytes  "NMSUBDEL"
//   8   u32      n, the deleted post
//   12  u32      total, post_total before the deletion
//   16  100      the deleted post's record (its text is freed afterwards)
//   116 100      record total, which the moves never touch: a journal whose
//                last record differs from the index's is left over from a
//                deletion that was completed
//   216          records n+1..total
// The header is written after the records, so a journal with a header is
// whole.
constexpr char kJournalMagic[8] = {'N', 'M', 'S', 'U', 'B', 'D', 'E', 'L'};
constexpr size_t kJournalHeader = 216;

struct JournalHeader {
  uint32_t n = 0;
  uint32_t total = 0;
  uint8_t deleted[kRecord] = {};
  uint8_t last[kRecord] = {};
};

// Reads records n+1..total in pieces of the buffer's size (the last piece
// stays in the buffer) and writes them to the journal, then the header.
bool WriteJournal(const SubIndex& x, const JournalHeader& j, std::vector<uint8_t>* buffer,
                  bool* still_named) {
  const uint32_t piece = static_cast<uint32_t>(buffer->size() / kRecord);
  const int out = ShareOpen(x.journal, ShareExtra::kCreateTruncate);
  if (out < 1) return false;
  const TextLocator text = DecodeLocator(At(j.deleted, kHeaderLocator));
  bool ok = true;
  for (uint32_t from = j.n + 1; ok && from <= j.total;) {
    const uint32_t count = std::min<uint32_t>(j.total - from + 1, piece);
    const size_t bytes = static_cast<size_t>(count) * kRecord;
    ok = PlatformReadAt(x.handle, RecordOffset(from), buffer->data(), bytes) ==
             static_cast<int64_t>(bytes) &&
         PlatformWriteAt(out, static_cast<int64_t>(kJournalHeader) + RecordOffset(from - j.n - 1),
                         buffer->data(), bytes) == static_cast<int64_t>(bytes);
    for (uint32_t i = 0; ok && i < count; ++i) {
      *still_named = *still_named || SameText(text, buffer->data() + i * kRecord);
    }
    from += count;
  }
  if (ok) {
    uint8_t header[kJournalHeader] = {};
    std::memcpy(header, kJournalMagic, sizeof kJournalMagic);
    PutU32(header + 8, j.n);
    PutU32(header + 12, j.total);
    std::memcpy(header + 16, j.deleted, kRecord);
    std::memcpy(header + 116, j.last, kRecord);
    ok = PlatformWriteAt(out, 0, header, sizeof header) == static_cast<int64_t>(sizeof header);
  }
  CloseFile(out);
  if (!ok) PlatformDelete(x.journal);
  return ok;
}

// Copies the journal's records to n..total-1, in pieces of the buffer's
// size; when the buffer holds them all already (in_buffer) the journal is
// not read. With limit >= 0 (tests) only that many bytes are written, and
// the result is false as for a run cut off there.
bool MoveFromJournal(const SubIndex& x, int journal, const JournalHeader& j,
                     std::vector<uint8_t>* buffer, bool in_buffer, int64_t limit) {
  const uint32_t piece = static_cast<uint32_t>(buffer->size() / kRecord);
  for (uint32_t from = j.n + 1; from <= j.total;) {
    const uint32_t count = std::min<uint32_t>(j.total - from + 1, piece);
    size_t bytes = static_cast<size_t>(count) * kRecord;
    const int64_t done = RecordOffset(from - j.n - 1);
    if (!in_buffer &&
        PlatformReadAt(journal, static_cast<int64_t>(kJournalHeader) + done, buffer->data(),
                       bytes) != static_cast<int64_t>(bytes)) {
      return false;
    }
    if (limit >= 0 && done + static_cast<int64_t>(bytes) >= limit) {
      bytes = static_cast<size_t>(std::max<int64_t>(0, limit - done));
      PlatformWriteAt(x.handle, RecordOffset(from - 1), buffer->data(), bytes);
      return false;
    }
    if (PlatformWriteAt(x.handle, RecordOffset(from - 1), buffer->data(), bytes) !=
        static_cast<int64_t>(bytes)) {
      return false;
    }
    from += count;
  }
  return limit < 0;
}

// Lowers the count once the records are in place, removes the journal, then
// frees the deleted post's text unless a post still names it (an orphaned
// text is harmless; a freed one that a post shows is not).
bool FinishDeletion(SubIndex& x, const JournalHeader& j, bool still_named,
                    std::vector<uint8_t>* buffer) {
  if (!WritePostTotal(x.handle, j.total - 1)) return false;
  x.post_total = j.total - 1;
  if (g_stop_deletion == -1) {
    g_stop_deletion = kNoStop;
    return false;
  }
  x.no_journal = PlatformDelete(x.journal);
  const TextLocator text = DecodeLocator(At(j.deleted, kHeaderLocator));
  if (!still_named && !TextNamedIn(x.handle, 1, j.n - 1, text, buffer) && !x.area.empty()) {
    DeleteText(text, x.area);
  }
  return true;
}

// At an exclusive open: completes a deletion that a run left in the middle
// of its moves, or removes a journal left over from a finished one.
void CompleteCutDeletion(SubIndex& x) {
  // Only a holder of the index's lock writes a journal: while this run has
  // held the lock since it last looked, and has written none itself, there
  // is none to look for (a lookup of a missing file lists the directory).
  if (x.no_journal && x.kept != nullptr && x.kept->continued) return;
  x.no_journal = false;
  if (x.journal.empty() || !PlatformFileExists(x.journal)) {
    x.no_journal = true;
    return;
  }
  const int journal = ShareOpen(x.journal);
  if (journal < 1) return;
  uint8_t header[kJournalHeader] = {};
  JournalHeader j;
  bool valid = PlatformReadAt(journal, 0, header, sizeof header) ==
                   static_cast<int64_t>(sizeof header) &&
               std::memcmp(header, kJournalMagic, sizeof kJournalMagic) == 0;
  if (valid) {
    j.n = GetU32(header + 8);
    j.total = GetU32(header + 12);
    std::memcpy(j.deleted, header + 16, kRecord);
    std::memcpy(j.last, header + 116, kRecord);
    uint8_t last[kRecord] = {};
    valid = j.total == x.post_total && j.n >= 1 && j.n < j.total &&
            PlatformLength(journal) ==
                static_cast<int64_t>(kJournalHeader) + RecordOffset(j.total - j.n) &&
            PlatformReadAt(x.handle, RecordOffset(j.total), last, kRecord) ==
                static_cast<int64_t>(kRecord) &&
            std::memcmp(last, j.last, kRecord) == 0;
  }
  if (!valid || !CanHold(kMoveChunk)) {
    CloseFile(journal);
    if (!valid) PlatformDelete(x.journal);
    return;
  }
  std::vector<uint8_t> buffer(kMoveChunk);
  const bool moved = MoveFromJournal(x, journal, j, &buffer, false, -1);
  CloseFile(journal);
  if (!moved) return;
  const TextLocator text = DecodeLocator(At(j.deleted, kHeaderLocator));
  FinishDeletion(x, j, TextNamedIn(x.handle, j.n, j.total - 1, text, &buffer), &buffer);
}

// Puts a record just appended to the index at the end of the window; a
// full window drops its first record.
void AppendToWindow(SubIndex& x, const HeaderBytes& record) {
  const size_t capacity = x.window.size() / kRecord;
  if (x.cached == capacity) {
    std::memmove(x.window.data(), x.window.data() + kRecord, (capacity - 1) * kRecord);
    ++x.first;
    --x.cached;
  }
  std::memcpy(x.window.data() + static_cast<size_t>(x.cached) * kRecord, record.data(), kRecord);
  ++x.cached;
}

}  // namespace

bool SelectSub(int sub, bool force) {
  SubIndex& x = Index();
  if (x.window.empty()) {
    if (!CanHold(kHeaderWindow * kRecord)) return false;
    x.window.assign(kHeaderWindow * kRecord, 0);
  }
  if (sub < 0 || static_cast<uint32_t>(sub) >= CurrentMailsort().subboard_count) return false;
  if (!force) {
    PeekStatus();
    if (SubIndexCacheState() != SubCacheState::kCurrent) x.selected = -1;
    if (sub == x.selected) return true;
  }
  x.valid = false;
  x.selected = -1;
  x.no_journal = false;
  // An area name that could name a file elsewhere names no index.
  if (!IsPlainFileName(SubAreaName(static_cast<uint32_t>(sub)))) return false;
  x.area = SubAreaName(static_cast<uint32_t>(sub));
  x.path = SubIndexName(CurrentRun().data_directory, x.area);
  x.journal = SubDeletionJournalName(CurrentRun().data_directory, x.area);
  if (!OpenSubIndex(false)) {
    if (!OpenSubIndex(true)) return false;
    // Only a file without a whole control record is new; an existing one
    // keeps its count.
    if (PlatformLength(x.handle) < static_cast<int64_t>(kRecord)) {
      const uint8_t control[kRecord] = {};
      PlatformWriteAt(x.handle, 0, control, kRecord);
    }
  }
  x.selected = sub;
  SubIndexCacheState() = SubCacheState::kCurrent;
  x.last_handed = 0;
  x.post_total = ReadPostTotal(x.handle);
  CloseSubIndex();
  return true;
}

bool OpenSubIndex(bool exclusive) {
  SubIndex& x = Index();
  CloseSubIndex();
  if (x.path.empty()) return false;
  if (!exclusive) {
    // Read without a lock: through the kept handle while the path still
    // names its file, else through an open of its own.
    KeptFile* kept = KeptFor(x.path, false);
    x.handle = kept != nullptr ? UseKeptFileUnlocked(kept, x.path) : -1;
    if (x.handle >= 1) {
      x.kept = kept;
      return true;
    }
    x.handle = OpenShared(x.path, Access::kRead);
    if (x.handle < 1) x.handle = -1;
    return x.handle >= 1;
  }
  x.kept = KeptFor(x.path, true);
  x.handle = TakeKeptFile(x.kept, x.path, ShareExtra::kCreate);
  if (x.handle < 1) {
    x.handle = -1;
    x.kept = nullptr;
    return false;
  }
  x.kept_taken = true;
  const uint32_t known = x.post_total;
  x.post_total = ReadPostTotal(x.handle);
  CompleteCutDeletion(x);
  DropRepeatedLastRecord(x);
  // The window stays while the count is the one it was read with; a change
  // by another program is seen through the status record, which marks the
  // window stale before it is next used. A full index is read again under
  // the lock: the post its deletion chooses, and the record it journals,
  // must be the ones on disk (a sysop may have marked a post kept).
  const bool full = x.selected >= 0 && x.post_total >= SubMaximumPosts(static_cast<uint32_t>(x.selected));
  if (x.post_total != known || full) x.valid = false;
  return true;
}

void CloseSubIndex() {
  SubIndex& x = Index();
  if (x.kept_taken) {
    ReleaseKeptFile(x.kept);
  } else if (x.kept == nullptr) {
    CloseFile(x.handle);
  }
  x.handle = -1;
  x.kept = nullptr;
  x.kept_taken = false;
}

const uint8_t* GetPostHeader(uint32_t n) {
  SubIndex& x = Index();
  if (n == 0 || x.window.empty()) return nullptr;
  SubCacheState& state = SubIndexCacheState();
  if (state == SubCacheState::kStatusChanged) {
    x.valid = false;
    state = SubCacheState::kRecountDue;
  }
  if (!(x.valid && x.first <= n && n < x.first + x.cached)) {
    const bool opened_here = x.handle < 1;
    if (opened_here && !OpenSubIndex(false)) return nullptr;
    if (state == SubCacheState::kRecountDue) {
      x.post_total = ReadPostTotal(x.handle);
      state = SubCacheState::kRecounted;
      if (n > x.post_total) n = x.post_total;
    }
    uint32_t first;
    if (n >= x.last_handed) {
      if (x.post_total <= kHeaderWindow) {
        first = 1;
      } else if (x.post_total - kHeaderWindow >= n) {
        first = n;
      } else {
        first = x.post_total - (kHeaderWindow - 1);
      }
    } else {
      first = n > kHeaderWindow ? n - (kHeaderWindow - 1) : 1;
    }
    if (first < 1) first = 1;
    const int64_t got =
        PlatformReadAt(x.handle, RecordOffset(first), x.window.data(), x.window.size());
    if (opened_here) CloseSubIndex();
    x.first = first;
    x.cached = got > 0 ? static_cast<uint32_t>(got / kRecord) : 0;
    x.valid = true;
  }
  if (n < 1 || n > x.post_total || n < x.first || n >= x.first + x.cached) return nullptr;
  x.last_handed = n;
  return x.window.data() + static_cast<size_t>(n - x.first) * kRecord;
}

bool AppendPostHeader(const HeaderBytes& record) {
  SubIndex& x = Index();
  const bool opened_here = x.handle < 1;
  if (opened_here && !OpenSubIndex(true)) return false;
  PeekStatus();
  const uint32_t total = ReadPostTotal(x.handle) + 1;
  // The record first: until the count names it, a crash leaves no phantom.
  bool ok = PlatformWriteAt(x.handle, RecordOffset(total), record.data(), kRecord) ==
            static_cast<int64_t>(kRecord);
  ok = ok && WritePostTotal(x.handle, total);
  // The window follows this run's own append when it held the index's last
  // records and nothing else is known to have changed it; otherwise it is
  // read again when next asked.
  const bool follows = ok && x.valid && x.cached > 0 && x.first + x.cached == total &&
                       SubIndexCacheState() == SubCacheState::kCurrent;
  if (follows) AppendToWindow(x, record);
  if (ok) x.post_total = total;
  if (!follows) x.valid = false;
  SubIndexCacheState() = SubCacheState::kCurrent;
  if (opened_here) CloseSubIndex();
  return ok;
}

bool DeletePost(uint32_t n) {
  SubIndex& x = Index();
  const bool opened_here = x.handle < 1;
  if (opened_here && !OpenSubIndex(true)) return false;
  PeekStatus();
  bool ok = true;
  if (n >= 1 && n <= x.post_total && CanHold(kMoveChunk)) {
    const uint8_t* header = GetPostHeader(n);
    if (header == nullptr) {
      ok = false;
    } else {
      JournalHeader j;
      j.n = n;
      j.total = x.post_total;
      std::memcpy(j.deleted, header, kRecord);
      // The records to move are read once when memory for all of them can
      // be had, else a chunk at a time (and read back from the journal).
      const uint64_t tail = static_cast<uint64_t>(j.total - n) * kRecord;
      const bool whole = tail > kMoveChunk && CanHold(tail);
      std::vector<uint8_t> buffer(whole ? static_cast<size_t>(tail)
                                        : kMoveChunk / kRecord * kRecord);
      ok = PlatformReadAt(x.handle, RecordOffset(j.total), j.last, kRecord) ==
           static_cast<int64_t>(kRecord);
      // The records after n go to the journal, then one place down.
      bool still_named = false;
      if (ok && n < j.total) {
        x.no_journal = false;
        ok = WriteJournal(x, j, &buffer, &still_named);
        const bool in_buffer = tail <= buffer.size();
        const int journal = ok && !in_buffer ? ShareOpen(x.journal) : -1;
        ok = ok && (in_buffer || journal >= 1);
        if (ok) {
          const int64_t stop = g_stop_deletion;
          if (stop >= 0) g_stop_deletion = kNoStop;
          ok = MoveFromJournal(x, journal, j, &buffer, in_buffer, stop);
        }
        if (journal >= 1) CloseFile(journal);
      }
      ok = ok && FinishDeletion(x, j, still_named, &buffer);
      x.valid = false;
    }
  }
  if (opened_here) CloseSubIndex();
  return ok;
}

void StopNextDeletionForTesting(int64_t moved_bytes) { g_stop_deletion = moved_bytes; }

uint32_t SelectedPostTotal() { return Index().post_total; }
int SelectedSub() { return Index().selected; }

void ResetSubIndex() {
  CloseSubIndex();
  for (auto& [path, kept] : KeptSubIndexes()) CloseKeptFile(&kept.file);
  KeptSubIndexes().clear();
  Index() = SubIndex();
}
