// The door to the operating system: every file, directory, clock and child
// process service both programs use, as one interface.
//
// The programs reach it through the free functions of platform_files.h,
// platform_positioned_io.h, platform_clock.h and platform_process.h, which
// hand each call to the door in use. That is the system's own door
// (posix_door.h) unless a test has put another in its place: a wrapper
// that makes chosen operations fail (testing/fault_door.h) or one that
// records every change made to the disk (testing/recording_door.h).
//
// A failed call leaves errno telling why, as the system call did.
#ifndef NETMAIL_COMMON_OS_DOOR_H_
#define NETMAIL_COMMON_OS_DOOR_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"

class OsDoor {
 public:
  virtual ~OsDoor() = default;

  // Open files (handles as platform_files.h describes them).
  virtual int Open(const std::string& path, const OpenRequest& request, OpenError* error) = 0;
  virtual void Close(int handle) = 0;
  virtual int64_t Read(int handle, void* buffer, size_t count) = 0;
  virtual int64_t Write(int handle, const void* buffer, size_t count) = 0;
  virtual int64_t ReadAt(int handle, int64_t offset, void* buffer, size_t count) = 0;
  virtual int64_t WriteAt(int handle, int64_t offset, const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int handle, int64_t offset, int whence) = 0;
  virtual int64_t Length(int handle) = 0;
  virtual bool Sync(int handle) = 0;
  virtual bool Truncate(int handle, int64_t length) = 0;
  virtual OpenError Lock(int handle, Sharing sharing) = 0;
  virtual void Unlock(int handle) = 0;
  virtual bool IdentifyOpen(int handle, FileIdentity* identity) = 0;

  // Files and directories by name.
  virtual std::string ResolveExisting(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual bool IdentifyPath(const std::string& path, FileIdentity* identity) = 0;
  virtual bool Delete(const std::string& path) = 0;
  virtual RenameResult RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual bool RenameReplace(const std::string& from, const std::string& to) = 0;
  // Makes the entries of a directory (names created, renamed or deleted in
  // it) durable.
  virtual bool SyncDirectory(const std::string& path) = 0;
  virtual bool GetStamp(const std::string& path, FileStamp* stamp) = 0;
  virtual bool SetStamp(const std::string& path, const FileStamp& stamp) = 0;
  virtual bool MakeWritable(const std::string& path) = 0;
  virtual std::vector<std::string> FindFiles(const std::string& directory,
                                             const std::string& pattern) = 0;
  // Names of the subdirectories of a directory, in byte order.
  virtual std::vector<std::string> FindDirectories(const std::string& directory) = 0;
  virtual bool MakeDirectory(const std::string& path) = 0;
  virtual std::string MakeTempDirectory() = 0;
  virtual void RemoveTree(const std::string& path) = 0;

  // Clock.
  virtual int64_t NowSeconds() = 0;
  virtual LocalTime ToLocalTime(int64_t seconds) = 0;
  virtual LocalTime LocalNow() = 0;
  virtual void SleepMilliseconds(int milliseconds) = 0;
  virtual int64_t MonotonicMicroseconds() = 0;

  // Child programs.
  virtual std::string FindProgram(const std::string& program, bool search_path) = 0;
  virtual int RunChildProgram(const std::string& program, const std::vector<std::string>& args,
                              bool search_path) = 0;
  virtual int StartChild(const std::string& path, const std::vector<std::string>& args,
                         const ChildOptions& options) = 0;
  virtual void KillChild(int pid) = 0;
  virtual int WaitChild(int pid) = 0;

  // The process's surroundings.
  virtual std::optional<std::string> GetEnvironment(const std::string& name) = 0;
  virtual bool StandardOutputIsTerminal() = 0;
  virtual uint64_t AvailableMemoryKb() = 0;
  virtual void PrepareLargeHeap(size_t bytes) = 0;
};

// A door that hands every call to another: the base of the wrappers, which
// override only what they watch or change.
class ForwardingDoor : public OsDoor {
 public:
  explicit ForwardingDoor(OsDoor* inner) : inner_(inner) {}
  OsDoor* inner() const { return inner_; }

  int Open(const std::string& path, const OpenRequest& request, OpenError* error) override {
    return inner_->Open(path, request, error);
  }
  void Close(int handle) override { inner_->Close(handle); }
  int64_t Read(int handle, void* buffer, size_t count) override {
    return inner_->Read(handle, buffer, count);
  }
  int64_t Write(int handle, const void* buffer, size_t count) override {
    return inner_->Write(handle, buffer, count);
  }
  int64_t ReadAt(int handle, int64_t offset, void* buffer, size_t count) override {
    return inner_->ReadAt(handle, offset, buffer, count);
  }
  int64_t WriteAt(int handle, int64_t offset, const void* buffer, size_t count) override {
    return inner_->WriteAt(handle, offset, buffer, count);
  }
  int64_t Seek(int handle, int64_t offset, int whence) override {
    return inner_->Seek(handle, offset, whence);
  }
  int64_t Length(int handle) override { return inner_->Length(handle); }
  bool Sync(int handle) override { return inner_->Sync(handle); }
  bool Truncate(int handle, int64_t length) override { return inner_->Truncate(handle, length); }
  OpenError Lock(int handle, Sharing sharing) override { return inner_->Lock(handle, sharing); }
  void Unlock(int handle) override { inner_->Unlock(handle); }
  bool IdentifyOpen(int handle, FileIdentity* identity) override {
    return inner_->IdentifyOpen(handle, identity);
  }

  std::string ResolveExisting(const std::string& path) override {
    return inner_->ResolveExisting(path);
  }
  bool FileExists(const std::string& path) override { return inner_->FileExists(path); }
  bool DirectoryExists(const std::string& path) override {
    return inner_->DirectoryExists(path);
  }
  bool IdentifyPath(const std::string& path, FileIdentity* identity) override {
    return inner_->IdentifyPath(path, identity);
  }
  bool Delete(const std::string& path) override { return inner_->Delete(path); }
  RenameResult RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_->RenameNoReplace(from, to);
  }
  bool RenameReplace(const std::string& from, const std::string& to) override {
    return inner_->RenameReplace(from, to);
  }
  bool SyncDirectory(const std::string& path) override { return inner_->SyncDirectory(path); }
  bool GetStamp(const std::string& path, FileStamp* stamp) override {
    return inner_->GetStamp(path, stamp);
  }
  bool SetStamp(const std::string& path, const FileStamp& stamp) override {
    return inner_->SetStamp(path, stamp);
  }
  bool MakeWritable(const std::string& path) override { return inner_->MakeWritable(path); }
  std::vector<std::string> FindFiles(const std::string& directory,
                                     const std::string& pattern) override {
    return inner_->FindFiles(directory, pattern);
  }
  std::vector<std::string> FindDirectories(const std::string& directory) override {
    return inner_->FindDirectories(directory);
  }
  bool MakeDirectory(const std::string& path) override { return inner_->MakeDirectory(path); }
  std::string MakeTempDirectory() override { return inner_->MakeTempDirectory(); }
  void RemoveTree(const std::string& path) override { inner_->RemoveTree(path); }

  int64_t NowSeconds() override { return inner_->NowSeconds(); }
  LocalTime ToLocalTime(int64_t seconds) override { return inner_->ToLocalTime(seconds); }
  LocalTime LocalNow() override { return inner_->LocalNow(); }
  void SleepMilliseconds(int milliseconds) override { inner_->SleepMilliseconds(milliseconds); }
  int64_t MonotonicMicroseconds() override { return inner_->MonotonicMicroseconds(); }

  std::string FindProgram(const std::string& program, bool search_path) override {
    return inner_->FindProgram(program, search_path);
  }
  int RunChildProgram(const std::string& program, const std::vector<std::string>& args,
                      bool search_path) override {
    return inner_->RunChildProgram(program, args, search_path);
  }
  int StartChild(const std::string& path, const std::vector<std::string>& args,
                 const ChildOptions& options) override {
    return inner_->StartChild(path, args, options);
  }
  void KillChild(int pid) override { inner_->KillChild(pid); }
  int WaitChild(int pid) override { return inner_->WaitChild(pid); }

  std::optional<std::string> GetEnvironment(const std::string& name) override {
    return inner_->GetEnvironment(name);
  }
  bool StandardOutputIsTerminal() override { return inner_->StandardOutputIsTerminal(); }
  uint64_t AvailableMemoryKb() override { return inner_->AvailableMemoryKb(); }
  void PrepareLargeHeap(size_t bytes) override { inner_->PrepareLargeHeap(bytes); }

 private:
  OsDoor* inner_;
};

// The door in use: the system's own unless a test has put another in.
OsDoor& Door();
// The system's own door (posix_door.cpp).
OsDoor& SystemDoor();
// Puts door in use (nullptr: the system's own again) and returns the one it
// replaces. The caller keeps door alive while it is in use.
OsDoor* UseDoor(OsDoor* door);

#endif  // NETMAIL_COMMON_OS_DOOR_H_
