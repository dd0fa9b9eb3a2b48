/*
 * Drives RecordingDoor through the Platform* calls with the recorder installed by DoorInUse. Two
 * temporary trees start with the same files. The first test changes one tree, replays the record
 * onto the other and expects them to match. The second puts a FaultDoor beneath the recorder and
 * checks which calls reach the record and in what order. Contents captures a tree as relative path
 * to contents.
 */
#include "common/testing/recording_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "common/testing/fault_door.h"
#include "common/testing/installation.h"

namespace testing_support {
namespace {

// Relative path -> contents (directories as "<dir>") of every entry under root.
std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Entries lie under root, so cutting root's length off leaves the relative path.
    const std::string relative = entry.path().string().substr(root.size());
    out[relative] = entry.is_directory() ? "<dir>" : ReadWholeFile(entry.path().string());
  }
  return out;
}

class RecordingDoorTest : public ::testing::Test {
 protected:
  // Both trees get the same files, so replay starts from the state the run started from.
  void SetUp() override {
    run_ = PlatformMakeTempDirectory();
    copy_ = PlatformMakeTempDirectory();
    for (const std::string& root : {run_, copy_}) {
      WriteWholeFile(root + "KEEP.DAT", "0123456789");
      WriteWholeFile(root + "OLD.DAT", "old");
      WriteWholeFile(root + "Gone.TXT", "to be deleted");
    }
  }
  void TearDown() override {
    PlatformRemoveTree(run_);
    PlatformRemoveTree(copy_);
  }
  int Open(const std::string& name, bool create, bool append = false, bool truncate = false) {
    OpenRequest request;
    request.access = Access::kReadWrite;
    request.sharing = Sharing::kDenyAll;
    request.create = create;
    request.append = append;
    request.truncate = truncate;
    OpenError error = OpenError::kNone;
    return PlatformOpen(run_ + name, request, &error);
  }
  std::string run_, copy_;
};

// Every kind of change a run makes, replayed in order onto a copy of the
// starting tree, gives the tree the run left.
TEST_F(RecordingDoorTest, ReplayedChangesRebuildTheTree) {
  RecordingDoor recorder(&SystemDoor());
  {
    DoorInUse in_use(&recorder);
    int h = Open("NEW.DAT", true);
    ASSERT_GE(h, 1);
    EXPECT_EQ(PlatformWrite(h, "hello ", 6), 6);
    EXPECT_EQ(PlatformWrite(h, "world", 5), 5);
    // Writing at 20, past the end at 11, zero-fills bytes 11 to 19. The file ends at 23 bytes, as
    // the last check expects.
    EXPECT_EQ(PlatformWriteAt(h, 20, "gap", 3), 3);  // grows with zeros
    EXPECT_TRUE(PlatformFlushToDisk(h));
    PlatformClose(h);
    // AB lands at the end, 10, giving 12 bytes. The cut to 5 leaves "01234", and CD then lands at
    // the new end: "01234CD". The rename of OLD.DAT later replaces this file.
    h = Open("keep.dat", false, true);  // another spelling, appending
    ASSERT_GE(h, 1);
    EXPECT_EQ(PlatformWrite(h, "AB", 2), 2);
    EXPECT_TRUE(PlatformTruncate(h, 5));
    EXPECT_EQ(PlatformWrite(h, "CD", 2), 2);  // lands at the new end
    PlatformClose(h);
    // Opening an existing file with truncate is recorded as a cut to 0.
    h = Open("OLD.DAT", true, false, true);  // cut on open
    ASSERT_GE(h, 1);
    EXPECT_EQ(PlatformWrite(h, "new", 3), 3);
    PlatformClose(h);
    EXPECT_TRUE(PlatformMakeDirectory(run_ + "SUB"));
    EXPECT_EQ(PlatformRenameNoReplace(run_ + "NEW.DAT", run_ + "SUB/MOVED.DAT"),
              RenameResult::kDone);
    EXPECT_TRUE(PlatformRenameReplace(run_ + "OLD.DAT", run_ + "KEEP.DAT"));
    // The delete uses a different spelling of Gone.TXT; the record holds the name that
    // ResolveExisting returns.
    EXPECT_TRUE(PlatformDelete(run_ + "GONE.TXT"));
    EXPECT_TRUE(PlatformSyncDirectory(run_));
  }
  ASSERT_FALSE(recorder.changes().empty());
  // The trees differ before replay, so the match afterwards comes from the replay.
  EXPECT_NE(Contents(run_), Contents(copy_));
  EXPECT_TRUE(ReplayChanges(recorder.changes(), run_, copy_));
  EXPECT_EQ(Contents(run_), Contents(copy_));
  EXPECT_EQ(ReadWholeFile(run_ + "KEEP.DAT"), "new");
  EXPECT_EQ(ReadWholeFile(run_ + "SUB/MOVED.DAT"), std::string("hello world\0\0\0\0\0\0\0\0\0gap", 23));
}

// The record keeps each change in order with the file it touched; syncs
// are recorded, reads and failed operations are not.
TEST_F(RecordingDoorTest, KeepsChangesInOrderWithTheirFiles) {
  // Faults are injected below the recorder, so the recorder sees the failed call and leaves it
  // out. The plan makes the second write fail.
  FaultDoor faults(&SystemDoor());
  RecordingDoor recorder(&faults);
  DoorInUse in_use(&recorder);
  FaultPlan plan;
  plan.kind = FaultKind::kWrite;
  plan.nth = 2;
  plan.error = EIO;
  faults.SetPlan(plan);
  const int h = Open("KEEP.DAT", false);
  ASSERT_GE(h, 1);
  char buffer[4];
  EXPECT_EQ(PlatformReadAt(h, 0, buffer, 4), 4);
  EXPECT_EQ(PlatformWriteAt(h, 2, "xy", 2), 2);
  EXPECT_EQ(PlatformWriteAt(h, 4, "zz", 2), -1);  // fails: not a change
  EXPECT_TRUE(PlatformFlushToDisk(h));
  PlatformClose(h);
  EXPECT_TRUE(PlatformDelete(run_ + "OLD.DAT"));
  using K = RecordedChange;
  std::vector<std::pair<K::Kind, std::string>> got;
  for (const RecordedChange& c : recorder.changes()) got.push_back({c.kind, c.path});
  EXPECT_EQ(got, (std::vector<std::pair<K::Kind, std::string>>{{K::kWrite, run_ + "KEEP.DAT"},
                                                                {K::kSync, run_ + "KEEP.DAT"},
                                                                {K::kDelete, run_ + "OLD.DAT"}}));
  // The recorded write keeps the offset and bytes it was given.
  EXPECT_EQ(recorder.changes()[0].offset, 2);
  EXPECT_EQ(recorder.changes()[0].bytes, "xy");
}

}  // namespace
}  // namespace testing_support
