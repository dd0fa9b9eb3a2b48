/*
 * Keeps one sub's post-header file selected at a time, in a single function-local state object
 * that every function here shares. Record 0 of the file is a control record whose 16-bit field at
 * byte 85 holds the post count, and post n lies at record n. Reads go through an in-memory window
 * of kHeaderWindow records, which SubIndexCacheState tells the code to discard or recount.
 * SelectSub must run first: it allocates the window and sets the path, and each later call opens
 * the file only for its own work unless the caller already holds it open. Appends write the record
 * before the count, and deletions shift the later records down.
 */
#include "mailsort/delivery/sub_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/sub_tables.h"
#include "mailsort/delivery/status_record.h"
#include "mailsort/delivery/sub_cache_state.h"
#include "mailsort/delivery/text_store.h"

namespace {

// The count is stored in 16 bits at this byte of the control record, so WritePostTotal keeps only
// its low 16 bits.
constexpr size_t kPostTotalOffset = 85;
// DeletePost moves records through a buffer of this size, kMoveChunk / kRecord whole records per
// pass.
constexpr uint32_t kMoveChunk = 32000;
constexpr size_t kRecord = kHeaderRecordSize;

struct SubIndex {
  // -1 means no sub is selected. SelectSub sets a sub number only after its file could be opened.
  int selected = -1;
  std::string path;
  uint32_t post_total = 0;
  // A value below 1 means closed. Functions that find the file closed open and close it
  // themselves, and leave a handle the caller opened as it is.
  int handle = -1;
  std::vector<uint8_t> window;  // kHeaderWindow records once allocated
  uint32_t first = 0;           // post number of the window's first record
  uint32_t cached = 0;          // records the window holds
  bool valid = false;
  // The post GetPostHeader last returned. Comparing it with the next request tells whether reading
  // runs forward or backward.
  uint32_t last_handed = 0;
};

SubIndex& Index() {
  static SubIndex index;
  return index;
}

// Record 0 is the control record, so post 1 starts right after it.
int64_t RecordOffset(uint32_t n) { return static_cast<int64_t>(n) * kRecord; }

bool ReadControl(int handle, uint8_t* control) {
  return PlatformReadAt(handle, 0, control, kRecord) == static_cast<int64_t>(kRecord);
}

// post_total of the open file; 0 when the control record cannot be read.
uint32_t ReadPostTotal(int handle) {
  // Zero-filled, so a failed read yields a count of 0.
  uint8_t control[kRecord] = {};
  if (!ReadControl(handle, control)) return 0;
  return GetU16(control + kPostTotalOffset);
}

bool WritePostTotal(int handle, uint32_t total) {
  uint8_t control[kRecord] = {};
  // The existing control record is read first so its other bytes survive the rewrite; if the read
  // fails, zeros are written around the count.
  ReadControl(handle, control);
  PutU16(control + kPostTotalOffset, static_cast<uint16_t>(total));
  return PlatformWriteAt(handle, 0, control, kRecord) == static_cast<int64_t>(kRecord);
}

// A deletion cut off after its moves leaves the last post in the last two
// records; no two posts share a whole record (each has its own serial).
void DropRepeatedLastRecord(SubIndex& x) {
  // A duplicate can only be found when there are two posts to compare.
  if (x.post_total < 2) return;
  uint8_t two[2 * kRecord];
  if (PlatformReadAt(x.handle, RecordOffset(x.post_total - 1), two, sizeof two) !=
      static_cast<int64_t>(sizeof two)) {
    return;
  }
  // Only an exact repeat of the whole previous record counts. Lowering the count by one hides the
  // copy.
  if (std::memcmp(two, two + kRecord, kRecord) != 0) return;
  if (WritePostTotal(x.handle, x.post_total - 1)) --x.post_total;
}

bool SameText(const TextLocator& a, const uint8_t* record) {
  // The text locator sits at byte 95 of a header record.
  const TextLocator b = DecodeLocator(record + 95);
  return a.storage_type == b.storage_type && a.text_ref == b.text_ref;
}

}  // namespace

bool SelectSub(int sub, bool force) {
  SubIndex& x = Index();
  // The window is allocated once, on the first selection, and only if the memory budget can hold
  // it. GetPostHeader returns null while it is empty.
  if (x.window.empty()) {
    if (!CanHold(kHeaderWindow * kRecord)) return false;
    x.window.assign(kHeaderWindow * kRecord, 0);
  }
  if (sub < 0 || static_cast<uint32_t>(sub) >= CurrentMailsort().subboard_count) return false;
  if (!force) {
    PeekStatus();
    // A cache state other than kCurrent clears the selection, so even the same sub is read again.
    if (SubIndexCacheState() != SubCacheState::kCurrent) x.selected = -1;
    if (sub == x.selected) return true;
  }
  x.valid = false;
  x.selected = -1;
  x.path = SubIndexName(CurrentRun().data_directory, SubAreaName(static_cast<uint32_t>(sub)));
  // A shared read-only open is tried first. Only if that fails is the file opened exclusively,
  // which may create it.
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
  // Selection leaves the file closed and keeps only its path and count.
  CloseSubIndex();
  return true;
}

bool OpenSubIndex(bool exclusive) {
  SubIndex& x = Index();
  CloseSubIndex();
  if (x.path.empty()) return false;
  if (!exclusive) {
    x.handle = OpenShared(x.path, Access::kRead);
    if (x.handle < 1) x.handle = -1;
    return x.handle >= 1;
  }
  x.handle = ShareOpen(x.path, ShareExtra::kCreate);
  if (x.handle < 1) {
    x.handle = -1;
    return false;
  }
  // An exclusive opener recounts and removes a duplicate last record left behind by an interrupted
  // DeletePost.
  x.valid = false;
  x.post_total = ReadPostTotal(x.handle);
  DropRepeatedLastRecord(x);
  return true;
}

void CloseSubIndex() {
  SubIndex& x = Index();
  x.handle = CloseFile(x.handle);
}

const uint8_t* GetPostHeader(uint32_t n) {
  SubIndex& x = Index();
  if (n == 0 || x.window.empty()) return nullptr;
  SubCacheState& state = SubIndexCacheState();
  // A status change invalidates the window and turns into kRecountDue, so the next load rereads
  // the count.
  if (state == SubCacheState::kStatusChanged) {
    x.valid = false;
    state = SubCacheState::kRecountDue;
  }
  // The file is read again only when n falls outside the loaded window.
  if (!(x.valid && x.first <= n && n < x.first + x.cached)) {
    const bool opened_here = x.handle < 1;
    if (opened_here && !OpenSubIndex(false)) return nullptr;
    if (state == SubCacheState::kRecountDue) {
      x.post_total = ReadPostTotal(x.handle);
      state = SubCacheState::kRecounted;
      // The clamp keeps the window from being placed past the last post.
      if (n > x.post_total) n = x.post_total;
    }
    uint32_t first;
    // Reading forward, the window starts at n, or ends at the last post near the end; reading
    // backward, it ends at n. With a window of 10 and 25 posts: forward n=5 gives first=5; forward
    // n=20 gives first=16, covering 16..25; backward n=12 gives first=3, covering 3..12.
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
    // A short read at the end of the file leaves fewer records cached than the window holds.
    x.cached = got > 0 ? static_cast<uint32_t>(got / kRecord) : 0;
    x.valid = true;
  }
  // This is checked against the count as well, so records past post_total are never returned, and
  // a request clamped to 0 returns null.
  if (n < 1 || n > x.post_total || n < x.first || n >= x.first + x.cached) return nullptr;
  x.last_handed = n;
  // The pointer stays valid only until the window is next reloaded.
  return x.window.data() + static_cast<size_t>(n - x.first) * kRecord;
}

bool AppendPostHeader(const HeaderBytes& record) {
  SubIndex& x = Index();
  const bool opened_here = x.handle < 1;
  if (opened_here && !OpenSubIndex(true)) return false;
  PeekStatus();
  // The count is read from the file, not taken from x.post_total.
  const uint32_t total = ReadPostTotal(x.handle) + 1;
  // The record first: until the count names it, a crash leaves no phantom.
  bool ok = PlatformWriteAt(x.handle, RecordOffset(total), record.data(), kRecord) ==
            static_cast<int64_t>(kRecord);
  ok = ok && WritePostTotal(x.handle, total);
  if (ok) x.post_total = total;
  // After an append the window is invalidated, but the cache state is set back to kCurrent.
  x.valid = false;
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
  // An n out of range, or no memory for the move buffer, changes nothing and returns true.
  if (n >= 1 && n <= x.post_total && CanHold(kMoveChunk)) {
    const uint8_t* header = GetPostHeader(n);
    if (header == nullptr) {
      ok = false;
    } else {
      const TextLocator text = DecodeLocator(header + 95);
      bool still_named = false;
      std::vector<uint8_t> buffer(kMoveChunk);
      // Records n+1..total, one chunk at a time, 100 bytes lower.
      const uint32_t total = x.post_total;
      // Ascending chunks, each read before it is written one record lower, never overwrite records
      // not yet moved. With 5 posts and n=2, records 3..5 land at 2..4, and record 5 stays as a
      // duplicate until the count becomes 4.
      for (uint32_t from = n + 1; ok && from <= total;) {
        const uint32_t count = std::min<uint32_t>(total - from + 1, kMoveChunk / kRecord);
        const size_t bytes = static_cast<size_t>(count) * kRecord;
        ok = PlatformReadAt(x.handle, RecordOffset(from), buffer.data(), bytes) ==
                 static_cast<int64_t>(bytes) &&
             PlatformWriteAt(x.handle, RecordOffset(from - 1), buffer.data(), bytes) ==
                 static_cast<int64_t>(bytes);
        // Each moved record is checked for naming the deleted post's text.
        for (uint32_t i = 0; ok && i < count; ++i) {
          still_named = still_named || SameText(text, buffer.data() + i * kRecord);
        }
        from += count;
      }
      if (ok) {
        const uint32_t now_total = total - 1;
        ok = WritePostTotal(x.handle, now_total);
        if (ok) x.post_total = now_total;
      }
      // The posts before n may name the same text too.
      for (uint32_t from = 1; ok && from < n;) {
        const uint32_t count = std::min<uint32_t>(n - from, kMoveChunk / kRecord);
        const size_t bytes = static_cast<size_t>(count) * kRecord;
        if (PlatformReadAt(x.handle, RecordOffset(from), buffer.data(), bytes) !=
            static_cast<int64_t>(bytes)) {
          still_named = true;  // cannot tell: keep the text
          break;
        }
        for (uint32_t i = 0; i < count; ++i) {
          still_named = still_named || SameText(text, buffer.data() + i * kRecord);
        }
        from += count;
      }
      // The moves shifted every record above n, so the window no longer matches the file.
      x.valid = false;
      // The text is removed only when no remaining record names it and a sub is selected to name
      // its area.
      if (ok && !still_named && x.selected >= 0) {
        DeleteText(text, SubAreaName(static_cast<uint32_t>(x.selected)));
      }
    }
  }
  if (opened_here) CloseSubIndex();
  return ok;
}

uint32_t SelectedPostTotal() { return Index().post_total; }
int SelectedSub() { return Index().selected; }

// The default-constructed state has an empty window, so the next SelectSub allocates it again.
void ResetSubIndex() {
  CloseSubIndex();
  Index() = SubIndex();
}
