/*
 * Models what a disk might hold if power failed partway through a recorded list of file system
 * changes, and can apply that state to the real disk. Model replays the first cut changes, giving
 * each file an identity so that renames and deletes follow the file, not only its name. Build then
 * replays the steps on copies of the contents and names. A change counts as durable when its file,
 * or every directory whose entries it changed, is synced at or after it. Other changes survive by
 * seeded chance, and a write spanning sectors may be torn. DiskAt returns the result, WriteDisk
 * writes it out, and SaveChanges and LoadChanges store change lists.
 */
#include "common/testing/power_cut.h"

#include <algorithm>
#include <random>

#include "common/byte_order.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace testing_support {

namespace {

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b/c" gives "a/b", "/x" gives "/", and a path without a slash gives "". The walk up
  // directories stops at "" or "/".
  return slash == std::string::npos ? "" : Trimmed(path.substr(0, slash + 1));
}

// One change with the file it touched (by identity) and the directories
// whose entries it changed.
struct Step {
  const RecordedChange* change = nullptr;
  int file = -1;                  // data changes, syncs, creates, renames, deletes
  std::vector<std::string> dirs;  // entries changed in these directories
};

class Model {
 public:
  // Steps point into changes, so the list must outlive the model. A cut past the end replays every
  // change.
  Model(const std::vector<RecordedChange>& changes, size_t cut, const ContentsBefore& before)
      : before_(before) {
    for (size_t i = 0; i < cut && i < changes.size(); ++i) steps_.push_back(Follow(changes[i]));
  }

  DiskAfterCut Build(const PowerCut& power_cut) {
    // Holds one past the index of the last sync per file. With a write at step 2 and a sync at
    // step 5 the value is 6, so the write is durable; a write at step 7 is not.
    std::vector<size_t> file_synced(contents_.size(), 0);  // one past the last sync
    std::map<std::string, size_t> dir_synced;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const RecordedChange& c = *steps_[i].change;
      if (c.kind == RecordedChange::kSync) file_synced[steps_[i].file] = i + 1;
      if (c.kind == RecordedChange::kSyncDirectory) dir_synced[Trimmed(c.path)] = i + 1;
    }
    // Seeding from both seed and cut makes each cut point of a run differ, yet the same pair
    // always yields the same disk.
    std::mt19937_64 random(power_cut.seed * 0x9E3779B97F4A7C15ull + power_cut.cut);
    const auto kept_by_chance = [&] {
      // A keep_percent of 0 never keeps an unsynced change and 100 always does.
      return static_cast<int>(random() % 100) < power_cut.keep_percent;
    };

    DiskAfterCut disk;
    std::map<std::string, int> names = start_names_;
    std::vector<std::string> data = contents_;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& step = steps_[i];
      const RecordedChange& c = *step.change;
      const bool data_durable = step.file >= 0 && file_synced[step.file] > i;
      // A step must have every directory it touched synced later; steps that touch no directory
      // stay durable here, and data changes use data_durable instead.
      bool names_durable = true;
      for (const std::string& dir : step.dirs) {
        const auto synced = dir_synced.find(dir);
        names_durable = names_durable && synced != dir_synced.end() && synced->second > i;
      }
      switch (c.kind) {
        case RecordedChange::kWrite: {
          std::string bytes = c.bytes;
          std::string& file = data[step.file];
          if (!data_durable) {
            const int64_t first = c.offset / kSectorSize;
            const int64_t last = (c.offset + static_cast<int64_t>(bytes.size()) - 1) / kSectorSize;
            // Tearing needs a write spanning two or more sectors and a keep_percent strictly
            // between 0 and 100, then a one-in-three draw. The number of draws taken here shifts
            // all later draws, so the order of steps decides the outcome.
            const bool torn = last > first && power_cut.keep_percent > 0 &&
                              power_cut.keep_percent < 100 && random() % 3 == 0;
            if (torn) {
              // Each sector of the write reaches the disk or not.
              std::string note = "torn write " + c.path + Format(" at %lld+%zu, lost sectors",
                                                                 static_cast<long long>(c.offset),
                                                                 bytes.size());
              std::vector<std::pair<int64_t, std::string>> pieces;
              for (int64_t s = first; s <= last; ++s) {
                // With sector size S, a 100-byte write at S - 12 spans sectors 0 and 1 and splits
                // at S into pieces of 12 and 88 bytes.
                const int64_t from = std::max(c.offset, s * kSectorSize);
                const int64_t to = std::min(c.offset + static_cast<int64_t>(bytes.size()),
                                            (s + 1) * kSectorSize);
                if (random() % 2 == 0) {
                  pieces.emplace_back(from, bytes.substr(from - c.offset, to - from));
                } else {
                  note += Format(" %lld", static_cast<long long>(s));
                }
              }
              // A note is added only if at least one sector was dropped.
              if (pieces.size() != static_cast<size_t>(last - first + 1)) disk.lost.push_back(note);
              for (const auto& [at, piece] : pieces) Put(&file, at, piece);
              break;
            }
            if (!kept_by_chance()) {
              disk.lost.push_back("lost write " + c.path +
                                  Format(" at %lld+%zu", static_cast<long long>(c.offset),
                                         bytes.size()));
              break;
            }
          }
          // Reached when the write was synced, or kept by chance.
          Put(&file, c.offset, bytes);
          break;
        }
        case RecordedChange::kTruncate:
          if (!data_durable && !kept_by_chance()) {
            disk.lost.push_back("lost cut of " + c.path +
                                Format(" to %lld", static_cast<long long>(c.length)));
            break;
          }
          // Growing pads with zero bytes.
          data[step.file].resize(static_cast<size_t>(c.length), '\0');
          break;
        case RecordedChange::kCreate:
          if (!names_durable && !kept_by_chance()) {
            disk.lost.push_back("lost name of new file " + c.path);
            break;
          }
          // Replaces whatever file the name pointed to before.
          names[c.path] = step.file;
          break;
        case RecordedChange::kRename: {
          const auto source = names.find(c.path);
          // If the name no longer leads to this file, for example because its create was lost, the
          // rename has nothing to move.
          if (source == names.end() || source->second != step.file) {
            disk.lost.push_back("lost rename " + c.path + " -> " + c.target + " (no source)");
            break;
          }
          if (!names_durable && !kept_by_chance()) {
            disk.lost.push_back("lost rename " + c.path + " -> " + c.target);
            break;
          }
          names.erase(source);
          // A file already named by the target loses that name.
          names[c.target] = step.file;
          break;
        }
        case RecordedChange::kDelete: {
          const auto named = names.find(c.path);
          // A delete of a name that no longer leads to this file changes nothing and is not
          // reported.
          if (named == names.end() || named->second != step.file) break;
          if (!names_durable && !kept_by_chance()) {
            disk.lost.push_back("lost delete of " + c.path);
            break;
          }
          names.erase(named);
          break;
        }
        case RecordedChange::kMakeDirectory:
          if (!names_durable && !kept_by_chance()) {
            disk.lost.push_back("lost new directory " + c.path);
            disk.directories_lost.insert(Trimmed(c.path));
            break;
          }
          disk.directories_made.insert(Trimmed(c.path));
          break;
        case RecordedChange::kSync:
        // Syncs were already folded into file_synced and dir_synced above.
        case RecordedChange::kSyncDirectory:
          break;
      }
    }
    // Covers every path the run saw, including ones that end up without a file, so WriteDisk can
    // delete those.
    for (const std::string& path : touched_) {
      const auto named = names.find(path);
      std::optional<std::string> contents;
      if (named != names.end()) contents = data[named->second];
      // A file in a directory the disk lost is lost with it.
      for (std::string dir = ParentOf(path); !dir.empty() && dir != "/"; dir = ParentOf(dir)) {
        if (disk.directories_lost.count(dir) != 0) contents.reset();
      }
      disk.files[path] = contents;
    }
    return disk;
  }

 private:
  // Writing past the end first extends the file with zero bytes.
  static void Put(std::string* file, int64_t offset, const std::string& bytes) {
    const size_t end = static_cast<size_t>(offset) + bytes.size();
    if (file->size() < end) file->resize(end, '\0');
    file->replace(static_cast<size_t>(offset), bytes.size(), bytes);
  }

  // The file a path names now in the run, making one for a file that was
  // there before the run.
  int Named(const std::string& path) {
    // The first time a path is seen, its contents from before the run become a file identity in
    // both the starting names and the live names.
    if (touched_.insert(path).second) {
      const std::optional<std::string> old = before_(path);
      if (old) {
        const int file = NewFile(*old);
        start_names_[path] = file;
        live_[path] = file;
      }
    }
    const auto named = live_.find(path);
    // -1 means no live file has this name.
    return named == live_.end() ? -1 : named->second;
  }

  int NewFile(const std::string& contents) {
    contents_.push_back(contents);
    return static_cast<int>(contents_.size()) - 1;
  }

  Step Follow(const RecordedChange& c) {
    Step step;
    step.change = &c;
    switch (c.kind) {
      case RecordedChange::kCreate:
        // Registers any file that existed before the run first, so the old contents keep their own
        // identity while the new empty file takes the name.
        Named(c.path);
        step.file = NewFile("");
        live_[c.path] = step.file;
        step.dirs = {ParentOf(c.path)};
        break;
      case RecordedChange::kWrite:
      case RecordedChange::kTruncate:
      case RecordedChange::kSync:
        step.file = Named(c.path);
        // A file written without a create seen is treated as an empty file that was there from the
        // start.
        if (step.file < 0) {  // written without a create seen: an empty file
          step.file = NewFile("");
          live_[c.path] = step.file;
          start_names_[c.path] = step.file;
        }
        break;
      case RecordedChange::kRename:
        step.file = Named(c.path);
        // Registers the target's pre-run file so that Build can model the rename replacing it.
        Named(c.target);
        live_.erase(c.path);
        if (step.file >= 0) live_[c.target] = step.file;
        step.dirs = {ParentOf(c.path)};
        // A rename between directories changes both of them, and both must be synced for it to be
        // durable.
        if (ParentOf(c.target) != step.dirs[0]) step.dirs.push_back(ParentOf(c.target));
        break;
      case RecordedChange::kDelete:
        step.file = Named(c.path);
        live_.erase(c.path);
        step.dirs = {ParentOf(c.path)};
        break;
      case RecordedChange::kMakeDirectory:
        // Trimming first makes "a/b/" count as a change to the entries of "a".
        step.dirs = {ParentOf(Trimmed(c.path))};
        break;
      case RecordedChange::kSyncDirectory:
        break;
    }
    return step;
  }

  ContentsBefore before_;
  std::vector<Step> steps_;
  // Indexed by file identity; Build changes only its own copy of these.
  std::vector<std::string> contents_;     // by file: as before the run, or empty
  std::map<std::string, int> start_names_;  // names of the files there before the run
  std::map<std::string, int> live_;       // names as the run saw them
  std::set<std::string> touched_;
};

// Returns false on an open failure or a short write; empty bytes leave an empty file.
bool WriteFile(const std::string& path, const std::string& bytes) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.create = true;
  request.truncate = true;
  OpenError error = OpenError::kNone;
  const int handle = PlatformOpen(path, request, &error);
  if (handle < 1) return false;
  const bool done =
      bytes.empty() || PlatformWrite(handle, bytes.data(), bytes.size()) ==
                           static_cast<int64_t>(bytes.size());
  PlatformClose(handle);
  return done;
}

// A 4-byte length prefix written with PutU32, then the raw bytes.
void PutText(std::string* out, const std::string& text) {
  uint8_t size[4];
  PutU32(size, static_cast<uint32_t>(text.size()));
  out->append(reinterpret_cast<const char*>(size), 4);
  out->append(text);
}

// Low 32 bits then high 32 bits of the value taken as unsigned, so negative values round-trip
// through Reader::Number.
void PutNumber(std::string* out, int64_t value) {
  uint8_t bytes[8];
  PutU32(bytes, static_cast<uint32_t>(static_cast<uint64_t>(value)));
  PutU32(bytes + 4, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
  out->append(reinterpret_cast<const char*>(bytes), 8);
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  bool Text(std::string* text) {
    // The cursor never passes the end, so the remaining count can't underflow, and a short or
    // truncated field fails without moving past the end.
    if (bytes_.size() - at_ < 4) return false;
    const uint32_t size = GetU32(Here());
    at_ += 4;
    if (bytes_.size() - at_ < size) return false;
    *text = bytes_.substr(at_, size);
    at_ += size;
    return true;
  }
  bool Number(int64_t* value) {
    if (bytes_.size() - at_ < 8) return false;
    *value = static_cast<int64_t>(GetU32(Here()) | static_cast<uint64_t>(GetU32(Here() + 4)) << 32);
    at_ += 8;
    return true;
  }

 private:
  const uint8_t* Here() const { return reinterpret_cast<const uint8_t*>(bytes_.data()) + at_; }
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace

DiskAfterCut DiskAt(const std::vector<RecordedChange>& changes, const PowerCut& power_cut,
                    const ContentsBefore& before) {
  Model model(changes, power_cut.cut, before);
  return model.Build(power_cut);
}

// Directories are made first so files can be written into them, then lost trees are removed. Each
// call runs even after an earlier failure because it comes before the && all_done.
bool WriteDisk(const DiskAfterCut& disk) {
  bool all_done = true;
  for (const std::string& dir : disk.directories_made) {
    if (!PlatformDirectoryExists(dir)) all_done = PlatformMakeDirectory(dir) && all_done;
  }
  for (const std::string& dir : disk.directories_lost) {
    if (PlatformDirectoryExists(dir)) PlatformRemoveTree(dir + "/");
  }
  for (const auto& [path, contents] : disk.files) {
    if (!contents) {
      if (PlatformFileExists(path)) all_done = PlatformDelete(path) && all_done;
      continue;
    }
    // Files whose directory doesn't exist, such as those inside a removed tree, are skipped
    // without counting as failures.
    if (!PlatformDirectoryExists(ParentOf(path))) continue;
    all_done = WriteFile(path, *contents) && all_done;
  }
  return all_done;
}

// Gives cut points just after each sync, plus the full length: kinds write, sync, write give {2,
// 3}, and an empty list gives {0}.
std::vector<size_t> SyncBoundaries(const std::vector<RecordedChange>& changes) {
  std::vector<size_t> cuts;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].kind == RecordedChange::kSync ||
        changes[i].kind == RecordedChange::kSyncDirectory) {
      cuts.push_back(i + 1);
    }
  }
  if (cuts.empty() || cuts.back() != changes.size()) cuts.push_back(changes.size());
  return cuts;
}

bool SaveChanges(const std::vector<RecordedChange>& changes, const std::string& path) {
  std::string out;
  // Six fields per change in a fixed order, which LoadChanges reads back in the same order.
  for (const RecordedChange& c : changes) {
    PutNumber(&out, c.kind);
    PutText(&out, c.path);
    PutText(&out, c.target);
    PutNumber(&out, c.offset);
    PutText(&out, c.bytes);
    PutNumber(&out, c.length);
  }
  return WriteFile(path, out);
}

bool LoadChanges(const std::string& path, std::vector<RecordedChange>* changes) {
  // Any entries read before a malformed one stay in changes when the result is false. A missing
  // file gives false with no entries, and an empty file gives true.
  changes->clear();
  if (!PlatformFileExists(path)) return false;
  const std::string bytes = ReadWholeFile(path);
  Reader in(bytes);
  while (!in.AtEnd()) {
    RecordedChange c;
    int64_t kind = 0;
    // Kinds outside kCreate through kMakeDirectory, or a field cut short, end the load.
    if (!in.Number(&kind) || kind < RecordedChange::kCreate ||
        kind > RecordedChange::kMakeDirectory || !in.Text(&c.path) || !in.Text(&c.target) ||
        !in.Number(&c.offset) || !in.Text(&c.bytes) || !in.Number(&c.length)) {
      return false;
    }
    c.kind = static_cast<RecordedChange::Kind>(kind);
    changes->push_back(std::move(c));
  }
  return true;
}

}  // namespace testing_support
