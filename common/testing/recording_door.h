// A door that keeps, in order, every change a run makes to the disk: each
// file created, written, cut or synced, each rename, delete and directory
// sync and each directory made, with the file it touched. A test can replay
// the changes onto a copy of the starting tree (and so rebuild the files as
// the run left them), or replay only part of them to build the files as a
// disk may hold them after a power cut.
#ifndef NETMAIL_COMMON_TESTING_RECORDING_DOOR_H_
#define NETMAIL_COMMON_TESTING_RECORDING_DOOR_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/os_door.h"

namespace testing_support {

struct RecordedChange {
  enum Kind {
    kCreate,         // path: a new, empty file
    kWrite,          // path: bytes written at offset
    kTruncate,       // path: cut or extended to length
    kSync,           // path: the file's content made durable
    kRename,         // path renamed to target (replacing any target)
    kDelete,         // path deleted
    kSyncDirectory,  // path: a directory's entries made durable
    kMakeDirectory,  // path: a new directory
  };
  Kind kind = kWrite;
  std::string path;    // as the file is named on disk (absolute when the run's paths are)
  std::string target;  // kRename
  int64_t offset = 0;  // kWrite
  std::string bytes;   // kWrite
  int64_t length = 0;  // kTruncate
};

class RecordingDoor : public ForwardingDoor {
 public:
  explicit RecordingDoor(OsDoor* inner) : ForwardingDoor(inner) {}

  const std::vector<RecordedChange>& changes() const { return changes_; }

  int Open(const std::string& path, const OpenRequest& request, OpenError* error) override;
  void Close(int handle) override;
  int64_t Write(int handle, const void* buffer, size_t count) override;
  int64_t WriteAt(int handle, int64_t offset, const void* buffer, size_t count) override;
  bool Truncate(int handle, int64_t length) override;
  bool Sync(int handle) override;
  RenameResult RenameNoReplace(const std::string& from, const std::string& to) override;
  bool RenameReplace(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;
  bool SyncDirectory(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;

 private:
  struct OpenFile {
    std::string path;
    bool append = false;
  };
  void Note(RecordedChange change) { changes_.push_back(std::move(change)); }
  // Notes the bytes a write moved at offset, for a handle opened here.
  void NoteWrite(int handle, int64_t offset, const void* buffer, int64_t moved);

  std::vector<RecordedChange> changes_;
  std::map<int, OpenFile> open_;
};

// Replays changes in order onto the tree at to_root, each path under
// from_root taken as the same path under to_root (paths outside from_root
// are left alone). Syncs change nothing. Returns false when a change could
// not be made.
bool ReplayChanges(const std::vector<RecordedChange>& changes, const std::string& from_root,
                   const std::string& to_root);

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_RECORDING_DOOR_H_
