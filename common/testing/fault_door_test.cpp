/*
 * Runs real file calls in a temporary directory through a FaultDoor around the system door, then
 * checks which calls fail, with what errno and OpenError, what the counts and the injected total
 * read, and what the files hold afterwards.
 */
#include "common/testing/fault_door.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "common/testing/installation.h"

namespace testing_support {
namespace {


class FaultDoorTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = PlatformMakeTempDirectory(); }
  void TearDown() override { PlatformRemoveTree(dir_); }
  void SetFaultPlan(const FaultPlan& plan) { faults_.SetPlan(plan); }
  void ClearFaultPlan() { faults_.ClearPlan(); }
  uint64_t FaultOperationCount(FaultKind kind) const { return faults_.Count(kind); }
  uint64_t InjectedFaultCount() const { return faults_.Injected(); }
  // Opens dir_ + name read-write, creating it only when asked, and keeps the OpenError for the
  // checks.
  int Open(const std::string& name, bool create = false) {
    OpenRequest request;
    request.access = Access::kReadWrite;
    request.create = create;
    OpenError error = OpenError::kNone;
    const int handle = PlatformOpen(dir_ + name, request, &error);
    last_open_error_ = error;
    return handle;
  }
  std::string dir_;
  OpenError last_open_error_ = OpenError::kNone;
  // Declared before in_use_, so the door exists when it is put in use and outlives the restore of
  // the earlier door.
  FaultDoor faults_{&SystemDoor()};
  DoorInUse in_use_{&faults_};
};

// Only the planned operation of the planned kind fails, with the planned
// error; the ones before and after it, and those of other kinds, go ahead.
TEST_F(FaultDoorTest, OnlyTheNthOperationOfItsKindFails) {
  struct Case {
    FaultKind kind;
    int error;
  } cases[] = {{FaultKind::kOpen, EACCES}, {FaultKind::kWrite, ENOSPC},
               {FaultKind::kRename, EIO}, {FaultKind::kWrite, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Each case starts from an empty a and no b, since the renames move the file between the two
    // names.
    PlatformDelete(dir_ + "b");
    WriteWholeFile(dir_ + "a", "");
    std::string name = "a";
    FaultPlan plan;
    plan.kind = c.kind;
    plan.nth = 2;
    plan.error = c.error;
    SetFaultPlan(plan);
    // Three of each: the second of the planned kind fails.
    std::vector<bool> done;
    // Each round opens, writes one byte at offset i, closes and renames, so every kind gets three
    // turns. A failed open or write in round 2 (i = 1) leaves a zero byte at offset 1.
    for (int i = 0; i < 3; ++i) {
      const int handle = Open(name);
      if (c.kind == FaultKind::kOpen) {
        done.push_back(handle >= 1);
        if (handle < 1) {
          // EACCES is neither EWOULDBLOCK nor ENOENT, so the door reports kOther.
          EXPECT_EQ(last_open_error_, OpenError::kOther);
        }
      }
      errno = 0;
      const int64_t written = PlatformWriteAt(handle, i, "x", 1);
      if (c.kind == FaultKind::kWrite) {
        done.push_back(written == 1);
        if (written != 1) {
          EXPECT_EQ(errno, c.error);
        }
      }
      PlatformClose(handle);
      const std::string other = name == "a" ? "b" : "a";
      const bool renamed = PlatformRenameReplace(dir_ + name, dir_ + other);
      // name follows the file. In the rename case a goes to b, the b to a rename fails, then b
      // goes to a again, so all three bytes land in one file.
      if (renamed) name = other;
      if (c.kind == FaultKind::kRename) done.push_back(renamed);
    }
    EXPECT_EQ(done, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(InjectedFaultCount(), 1u);
    // A write on the handle of a failed open is no write.
    EXPECT_EQ(FaultOperationCount(FaultKind::kOpen), 3u);
    EXPECT_EQ(FaultOperationCount(FaultKind::kWrite), c.kind == FaultKind::kOpen ? 2u : 3u);
    EXPECT_EQ(FaultOperationCount(FaultKind::kRename), 3u);
    // The failed open or write left a gap at offset 1.
    EXPECT_EQ(ReadWholeFile(dir_ + name),
              c.kind == FaultKind::kRename ? "xxx" : std::string("x\0x", 3));
    ClearFaultPlan();
  }
}

TEST_F(FaultDoorTest, TornWriteMovesHalfItsBytes) {
  WriteWholeFile(dir_ + "a", "");
  const int handle = Open("a");
  FaultPlan torn;
  torn.nth = 1;
  torn.error = EIO;
  torn.torn = true;
  SetFaultPlan(torn);
  // nth 1 with torn: the first write moves abcd and returns 4; the second, turn 2, goes ahead
  // after abcd, giving abcdij.
  EXPECT_EQ(PlatformWrite(handle, "abcdefgh", 8), 4);
  EXPECT_EQ(PlatformWrite(handle, "ij", 2), 2);
  PlatformClose(handle);
  EXPECT_EQ(ReadWholeFile(dir_ + "a"), "abcdij");
}

// A full disk refuses what needs space and lets overwrites in place go.
TEST_F(FaultDoorTest, FullDiskRefusesOnlyWhatNeedsSpace) {
  WriteWholeFile(dir_ + "a", "0123456789");
  const int handle = Open("a");
  FaultPlan plan;
  plan.disk_full = true;
  plan.nth = 2;
  SetFaultPlan(plan);
  // Write turn 1 is below nth 2, so it overwrites 01 even though the plan is set.
  EXPECT_EQ(PlatformWrite(handle, "AB", 2), 2) << "before the disk is full";
  PlatformSeek(handle, 0, 2);
  errno = 0;
  // The second write, at the end after the seek, is the nth and would grow the file, so it fails.
  EXPECT_EQ(PlatformWrite(handle, "CD", 2), -1);
  EXPECT_EQ(errno, ENOSPC);
  // Offset 9 plus 2 reaches 11, past the length of 10.
  EXPECT_EQ(PlatformWriteAt(handle, 9, "EF", 2), -1) << "past the end";
  EXPECT_FALSE(PlatformTruncate(handle, 20)) << "a truncate that grows the file";
  // Stays within the length, so it goes ahead on the full disk.
  EXPECT_EQ(PlatformWriteAt(handle, 4, "GH", 2), 2);
  // Shrinking needs no space; it cuts off 89.
  EXPECT_TRUE(PlatformTruncate(handle, 8));
  PlatformClose(handle);
  // new does not exist, so the create counts as growing, and ENOSPC maps to kOther.
  EXPECT_LT(Open("new", true), 1);
  EXPECT_EQ(last_open_error_, OpenError::kOther);
  const int again = Open("a", true);
  EXPECT_GE(again, 1) << "an existing file opens";
  PlatformClose(again);
  // AB at 0, GH at 4, the rest of the digits kept, cut to 8 bytes.
  EXPECT_EQ(ReadWholeFile(dir_ + "a"), "AB23GH67");

  ClearFaultPlan();  // space freed
  // With the plan cleared nth is 0, so Turn lets every call through.
  const int created = Open("new", true);
  EXPECT_GE(created, 1);
  PlatformClose(created);
}

// Each kind of operation fails when the plan names it, with the planned
// error, and only the planned turn fails unless the plan is persistent.
TEST_F(FaultDoorTest, EveryKindFailsWhenAsked) {
  WriteWholeFile(dir_ + "f", "0123456789");
  const int handle = Open("f");
  ASSERT_GE(handle, 1);
  char byte = 0;
  int turn = 0;
  struct Case {
    FaultKind kind;
    int error;
    std::function<bool()> operation;
  } cases[] = {
      {FaultKind::kRead, EIO, [&] { return PlatformReadAt(handle, 0, &byte, 1) == 1; }},
      {FaultKind::kRead, EIO, [&] { return PlatformRead(handle, &byte, 1) == 1; }},
      {FaultKind::kWrite, ENOSPC, [&] { return PlatformWrite(handle, "w", 1) == 1; }},
      {FaultKind::kTruncate, EIO, [&] { return PlatformTruncate(handle, 10); }},
      {FaultKind::kLock, EWOULDBLOCK,
       [&] {
         // FaultDoor does not override Unlock, so only the lock is counted; unlocking frees the
         // file for the next turn.
         const bool locked = PlatformLock(handle, Sharing::kDenyAll) == OpenError::kNone;
         PlatformUnlock(handle);
         return locked;
       }},
      {FaultKind::kSync, EIO, [&] { return PlatformFlushToDisk(handle); }},
      {FaultKind::kSync, EIO, [&] { return PlatformSyncDirectory(dir_); }},
      {FaultKind::kDelete, EACCES,
       [&] {
         // A fresh name each turn, since a successful delete removes its file.
         const std::string name = dir_ + "d" + std::to_string(++turn);
         WriteWholeFile(name, "x");
         return PlatformDelete(name) && !PlatformFileExists(name);
       }},
      {FaultKind::kRename, EIO,
       [&] { return PlatformRenameReplace(dir_ + "f", dir_ + "f"); }},
  };
  // Each case runs twice: plain, failing turn 2 only, then persistent, failing turns 2 and 3.
  // SetPlan restarts the counts, so each case counts 3.
  for (const bool persistent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (persistent ? " persistent" : ""));
      FaultPlan plan;
      plan.kind = c.kind;
      plan.nth = 2;
      plan.error = c.error;
      plan.persistent = persistent;
      SetFaultPlan(plan);
      std::vector<bool> done;
      for (int i = 0; i < 3; ++i) {
        errno = 0;
        done.push_back(c.operation());
        if (!done.back()) {
          EXPECT_EQ(errno, c.error);
        }
      }
      EXPECT_EQ(done, (std::vector<bool>{true, false, !persistent}));
      EXPECT_EQ(FaultOperationCount(c.kind), 3u);
      EXPECT_EQ(InjectedFaultCount(), persistent ? 2u : 1u);
    }
  }
  ClearFaultPlan();
  PlatformClose(handle);
}

// Without a plan the door only counts: a run through it changes nothing.
TEST_F(FaultDoorTest, WithoutAPlanNothingFails) {
  const int handle = Open("new", true);
  ASSERT_GE(handle, 1);
  EXPECT_EQ(PlatformWrite(handle, "abc", 3), 3);
  EXPECT_TRUE(PlatformFlushToDisk(handle));
  PlatformClose(handle);
  EXPECT_TRUE(PlatformRenameReplace(dir_ + "new", dir_ + "old"));
  EXPECT_EQ(ReadWholeFile(dir_ + "old"), "abc");
  EXPECT_EQ(InjectedFaultCount(), 0u);
  EXPECT_EQ(FaultOperationCount(FaultKind::kWrite), 1u);
  // The flush is counted as a sync.
  EXPECT_EQ(FaultOperationCount(FaultKind::kSync), 1u);
}

}  // namespace
}  // namespace testing_support
