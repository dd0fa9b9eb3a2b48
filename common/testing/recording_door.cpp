/*
 * Wraps another door, forwards each call to it, and appends a RecordedChange only after a change
 * succeeds. Files are named by inner()->ResolveExisting, so different spellings of one file record
 * the same path. open_ maps each handle opened through this door to its resolved path and append
 * flag. Writes, truncates and syncs on handles missing from open_ are forwarded but not recorded.
 * ReplayChanges plays a record back through SystemDoor under another root.
 */
#include "common/testing/recording_door.h"

namespace testing_support {

namespace {

RecordedChange Change(RecordedChange::Kind kind, const std::string& path) {
  RecordedChange change;
  change.kind = kind;
  change.path = path;
  return change;
}

}  // namespace

// Existence must be checked before the open, because a creating open leaves the file there either
// way. The path can only be resolved after a successful open, since a new file has no entry before
// it. A truncating open of an existing file is recorded as a cut to 0. A new file is recorded only
// as a create, since it starts empty.
int RecordingDoor::Open(const std::string& path, const OpenRequest& request, OpenError* error) {
  const bool existed = inner()->FileExists(path);
  const int handle = inner()->Open(path, request, error);
  if (handle < 1) return handle;
  const std::string real = inner()->ResolveExisting(path);
  if (!existed) Note(Change(RecordedChange::kCreate, real));
  if (existed && request.truncate) {
    RecordedChange cut = Change(RecordedChange::kTruncate, real);
    cut.length = 0;
    Note(cut);
  }
  open_[handle] = OpenFile{real, request.append};
  return handle;
}

void RecordingDoor::Close(int handle) {
  // The handle stops being tracked, so a later write under the same number is recorded only after
  // a new Open here.
  open_.erase(handle);
  inner()->Close(handle);
}

int64_t RecordingDoor::Write(int handle, const void* buffer, size_t count) {
  const auto file = open_.find(handle);
  int64_t at = -1;
  if (file != open_.end()) {
    // The offset must be taken before the write moves the position. In append mode the bytes land
    // at the current length; otherwise they land at the position Seek reports.
    at = file->second.append ? inner()->Length(handle) : inner()->Seek(handle, 0, 1);
  }
  const int64_t moved = inner()->Write(handle, buffer, count);
  // For an untracked handle, at stays -1, but NoteWrite drops such writes.
  NoteWrite(handle, at, buffer, moved);
  return moved;
}

int64_t RecordingDoor::WriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  const int64_t moved = inner()->WriteAt(handle, offset, buffer, count);
  NoteWrite(handle, offset, buffer, moved);
  return moved;
}

void RecordingDoor::NoteWrite(int handle, int64_t offset, const void* buffer, int64_t moved) {
  const auto file = open_.find(handle);
  // A failed write (negative) or one that moved nothing is not recorded. A short write records
  // only the bytes it moved.
  if (file == open_.end() || moved <= 0) return;
  RecordedChange write = Change(RecordedChange::kWrite, file->second.path);
  write.offset = offset;
  write.bytes.assign(static_cast<const char*>(buffer), static_cast<size_t>(moved));
  Note(write);
}

bool RecordingDoor::Truncate(int handle, int64_t length) {
  const bool done = inner()->Truncate(handle, length);
  const auto file = open_.find(handle);
  if (done && file != open_.end()) {
    RecordedChange cut = Change(RecordedChange::kTruncate, file->second.path);
    cut.length = length;
    Note(cut);
  }
  return done;
}

bool RecordingDoor::Sync(int handle) {
  const bool done = inner()->Sync(handle);
  const auto file = open_.find(handle);
  if (done && file != open_.end()) Note(Change(RecordedChange::kSync, file->second.path));
  return done;
}

RenameResult RecordingDoor::RenameNoReplace(const std::string& from, const std::string& to) {
  // The source must be resolved before the rename removes its name; the target can only be
  // resolved after the rename gives it one.
  const std::string source = inner()->ResolveExisting(from);
  const RenameResult result = inner()->RenameNoReplace(from, to);
  if (result == RenameResult::kDone) {
    RecordedChange rename = Change(RecordedChange::kRename, source);
    rename.target = inner()->ResolveExisting(to);
    Note(rename);
  }
  return result;
}

bool RecordingDoor::RenameReplace(const std::string& from, const std::string& to) {
  const std::string source = inner()->ResolveExisting(from);
  const bool done = inner()->RenameReplace(from, to);
  if (done) {
    RecordedChange rename = Change(RecordedChange::kRename, source);
    rename.target = inner()->ResolveExisting(to);
    Note(rename);
  }
  return done;
}

bool RecordingDoor::Delete(const std::string& path) {
  // Resolved first, because the entry is gone once the delete succeeds.
  const std::string real = inner()->ResolveExisting(path);
  const bool done = inner()->Delete(path);
  if (done) Note(Change(RecordedChange::kDelete, real));
  return done;
}

bool RecordingDoor::SyncDirectory(const std::string& path) {
  const bool done = inner()->SyncDirectory(path);
  if (done) Note(Change(RecordedChange::kSyncDirectory, inner()->ResolveExisting(path)));
  return done;
}

bool RecordingDoor::MakeDirectory(const std::string& path) {
  // A successful call on a directory that was already there is not recorded, so replay only makes
  // directories the run made.
  const bool existed = inner()->DirectoryExists(path);
  const bool done = inner()->MakeDirectory(path);
  if (done && !existed) Note(Change(RecordedChange::kMakeDirectory, inner()->ResolveExisting(path)));
  return done;
}

namespace {

// The same file under to_root, or "" for a path outside from_root.
std::string Moved(const std::string& path, const std::string& from_root,
                  const std::string& to_root) {
  // For example, "/run/X" moved from "/run/" to "/copy/" gives "/copy/X".
  if (path.compare(0, from_root.size(), from_root) != 0) return "";
  return to_root + path.substr(from_root.size());
}

// Opens with create, writes at offset and closes again. Returns true only when every byte was
// written.
bool WriteBytes(OsDoor& door, const std::string& path, int64_t offset, const std::string& bytes) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.create = true;
  OpenError error = OpenError::kNone;
  const int handle = door.Open(path, request, &error);
  if (handle < 1) return false;
  const bool done =
      door.WriteAt(handle, offset, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  door.Close(handle);
  return done;
}

// Opening with create lets a kCreate be replayed as a cut to 0: the file is made, or emptied if it
// exists.
bool Cut(OsDoor& door, const std::string& path, int64_t length) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.create = true;
  OpenError error = OpenError::kNone;
  const int handle = door.Open(path, request, &error);
  if (handle < 1) return false;
  const bool done = door.Truncate(handle, length);
  door.Close(handle);
  return done;
}

}  // namespace

bool ReplayChanges(const std::vector<RecordedChange>& changes, const std::string& from_root,
                   const std::string& to_root) {
  // Replays through SystemDoor, not through a recorder. A failed change does not stop the loop; it
  // only makes the result false.
  OsDoor& door = SystemDoor();
  bool all_done = true;
  for (const RecordedChange& c : changes) {
    const std::string path = Moved(c.path, from_root, to_root);
    if (path.empty()) continue;
    bool done = true;
    switch (c.kind) {
      case RecordedChange::kCreate:
        done = Cut(door, path, 0);
        break;
      case RecordedChange::kWrite:
        done = WriteBytes(door, path, c.offset, c.bytes);
        break;
      case RecordedChange::kTruncate:
        done = Cut(door, path, c.length);
        break;
      case RecordedChange::kRename: {
        const std::string target = Moved(c.target, from_root, to_root);
        // A rename whose target lies outside from_root counts as a failure.
        done = !target.empty() && door.RenameReplace(path, target);
        break;
      }
      case RecordedChange::kDelete:
        done = door.Delete(path);
        break;
      case RecordedChange::kMakeDirectory:
        done = door.MakeDirectory(path);
        break;
      // Syncs change no content, so replay skips them.
      case RecordedChange::kSync:
      case RecordedChange::kSyncDirectory:
        break;
    }
    all_done = all_done && done;
  }
  return all_done;
}

}  // namespace testing_support
