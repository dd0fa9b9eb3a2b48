// The system's own door: each operation is the system call (or the few
// calls) that does it. Its members are defined in the posix_*.cpp files,
// the only files of the system that include the operating system's
// headers.
#ifndef NETMAIL_COMMON_POSIX_DOOR_H_
#define NETMAIL_COMMON_POSIX_DOOR_H_

#include "common/os_door.h"

// Open hands out a descriptor plus one as a handle, and every handle method treats a handle below
// 1 as invalid, so a zeroed handle never reaches descriptor 0.
class PosixDoor final : public OsDoor {
 public:
  // Sets error on every path, kNone on success, and returns -1 on failure; names are matched
  // whatever their letter case.
  int Open(const std::string& path, const OpenRequest& request, OpenError* error) override;
  void Close(int handle) override;
  // Loops until count bytes, end of file or a failure, returning -1 only when nothing moved.
  int64_t Read(int handle, void* buffer, size_t count) override;
  int64_t Write(int handle, const void* buffer, size_t count) override;
  // Reads or writes at the given offset and leaves the descriptor's file position where it was.
  int64_t ReadAt(int handle, int64_t offset, void* buffer, size_t count) override;
  int64_t WriteAt(int handle, int64_t offset, const void* buffer, size_t count) override;
  int64_t Seek(int handle, int64_t offset, int whence) override;
  int64_t Length(int handle) override;
  bool Sync(int handle) override;
  bool Truncate(int handle, int64_t length) override;
  // Takes a non-blocking flock chosen by the sharing mode; a conflicting holder gives kDenied.
  OpenError Lock(int handle, Sharing sharing) override;
  void Unlock(int handle) override;
  bool IdentifyOpen(int handle, FileIdentity* identity) override;

  // Returns the spelling found on disk, or the normalized path when no spelling matches.
  std::string ResolveExisting(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool IdentifyPath(const std::string& path, FileIdentity* identity) override;
  bool Delete(const std::string& path) override;
  // A case variant of the target counts as an existing target.
  RenameResult RenameNoReplace(const std::string& from, const std::string& to) override;
  bool RenameReplace(const std::string& from, const std::string& to) override;
  bool SyncDirectory(const std::string& path) override;
  bool GetStamp(const std::string& path, FileStamp* stamp) override;
  bool SetStamp(const std::string& path, const FileStamp& stamp) override;
  bool MakeWritable(const std::string& path) override;
  std::vector<std::string> FindFiles(const std::string& directory, const std::string& pattern) override;
  std::vector<std::string> FindDirectories(const std::string& directory) override;
  bool MakeDirectory(const std::string& path) override;
  std::string MakeTempDirectory() override;
  void RemoveTree(const std::string& path) override;

  int64_t NowSeconds() override;
  LocalTime ToLocalTime(int64_t seconds) override;
  LocalTime LocalNow() override;
  void SleepMilliseconds(int milliseconds) override;
  int64_t MonotonicMicroseconds() override;

  std::string FindProgram(const std::string& program, bool search_path) override;
  // Returns -1 when the program is not found or cannot be executed, and otherwise its exit status.
  int RunChildProgram(const std::string& program, const std::vector<std::string>& args, bool search_path) override;
  // Starts the child without waiting and returns its pid, or -1.
  int StartChild(const std::string& path, const std::vector<std::string>& args, const ChildOptions& options) override;
  void KillChild(int pid) override;
  int WaitChild(int pid) override;

  std::optional<std::string> GetEnvironment(const std::string& name) override;
  bool StandardOutputIsTerminal() override;
  uint64_t AvailableMemoryKb() override;
  // Sets malloc thresholds from bytes and marks the heap's next growth for transparent huge pages.
  void PrepareLargeHeap(size_t bytes) override;
};

#endif  // NETMAIL_COMMON_POSIX_DOOR_H_
