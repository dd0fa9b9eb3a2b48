// The files a disk may hold after the power fails in the middle of a run.
//
// A recording door gives the changes a run made, in order. The power fails
// before change `cut`: everything made durable before that point is on the
// disk, the rest may or may not be. A file's writes and cuts are durable once
// the file was synced after them; a name made, renamed or deleted in a
// directory is durable once the directory was synced after it. Each change
// that was not yet durable is kept or lost on its own, and a write that spans
// several 512-byte sectors may keep only some of them (a torn write), as a
// disk that writes back its cache in any order leaves it.
//
// Files are followed by identity, not by name: a file written under one name
// and renamed keeps its writes under whichever name the disk kept.
#ifndef NETMAIL_COMMON_TESTING_POWER_CUT_H_
#define NETMAIL_COMMON_TESTING_POWER_CUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/testing/recording_door.h"

namespace testing_support {

inline constexpr int64_t kSectorSize = 512;

// One power cut: the changes before index `cut` happened; of those not yet
// durable each is kept with keep_percent per cent, drawn from seed (a write
// over several sectors may also tear, unless keep_percent is 0 or 100: 0
// keeps only what was durable, 100 keeps everything, as a kill does). The
// same cut, seed and keep_percent always give the same disk.
struct PowerCut {
  size_t cut = 0;
  uint64_t seed = 0;
  int keep_percent = 50;
};

// The disk after a cut, for every path the changes touched.
struct DiskAfterCut {
  // Path -> contents; nullopt: no file of that name.
  std::map<std::string, std::optional<std::string>> files;
  // Directories the run made that the disk kept, and those it lost.
  std::set<std::string> directories_made;
  std::set<std::string> directories_lost;
  // What was not durable and was lost or torn, one line each, in order
  // ("lost write PATH at 100+20", "torn write ...", "lost rename A -> B").
  std::vector<std::string> lost;
};

// The contents of a path before the run (nullopt: no such file then).
using ContentsBefore = std::function<std::optional<std::string>(const std::string& path)>;

DiskAfterCut DiskAt(const std::vector<RecordedChange>& changes, const PowerCut& power_cut,
                    const ContentsBefore& before);

// Writes the disk onto the tree (which holds the files as they stood before
// the run): makes the kept directories, writes each file whose parent
// directory is there, deletes each file the disk does not hold. Returns
// false when a file could not be written.
bool WriteDisk(const DiskAfterCut& disk);

// The cut points just after each sync of a file or directory, and the end:
// where a run claims something durable.
std::vector<size_t> SyncBoundaries(const std::vector<RecordedChange>& changes);

// Saves and loads a change list (so that a forked run can hand its record to
// the test).
bool SaveChanges(const std::vector<RecordedChange>& changes, const std::string& path);
bool LoadChanges(const std::string& path, std::vector<RecordedChange>* changes);

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_POWER_CUT_H_
