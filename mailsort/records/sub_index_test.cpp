#include "mailsort/records/sub_index.h"

#include <gtest/gtest.h>

#include <random>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "common/testing/tree_snapshot.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/sub_cache_state.h"
#include "mailsort/records/text_store.h"

using testing_support::PathExists;
using testing_support::WriteWholeFile;

namespace {

class SubIndexTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(1, 3);
    WriteSubsTable({{"Zero", "ZERO"}, {"One", "ONE"}});
  }
  // Appends posts numbered first..last: from_user = number, a text each.
  void AddPosts(uint32_t first, uint32_t last, int sub = 1, const std::string& area = "ONE") {
    ASSERT_TRUE(SelectSub(sub, false));
    ASSERT_TRUE(OpenSubIndex(true));
    for (uint32_t n = first; n <= last; ++n) {
      HeaderRecord r;
      r.sub_layout = true;
      r.title = "Post " + std::to_string(n);
      r.from_user = static_cast<uint16_t>(n);
      r.serial = n;
      r.locator.storage_type = 2;
      const std::string text = "text " + std::to_string(n) + "\x1a";
      ASSERT_TRUE(StoreText(reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint32_t>(text.size()), &r.locator, area));
      ASSERT_TRUE(AppendPostHeader(EncodeHeaderRecord(r)));
    }
    CloseSubIndex();
  }
  // Sets from_system of every record on disk to mark (records still cached
  // keep the old value).
  void MarkOnDisk(uint16_t mark) {
    std::string bytes = ReadData("ONE.SUB");
    for (size_t p = kHeaderRecordSize; p + kHeaderRecordSize <= bytes.size(); p += kHeaderRecordSize) {
      PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + p + 83, mark);
    }
    WriteWholeFile(Data("ONE.SUB"), bytes);
  }
  uint16_t MarkSeen(uint32_t n) {
    const uint8_t* r = GetPostHeader(n);
    return r ? GetU16(r + 83) : 0xFFFF;
  }
  // The cache must be read again (as after another program's change).
  void StatusChanged() { SubIndexCacheState() = SubCacheState::kStatusChanged; }
};

TEST_F(SubIndexTest, SelectingCreatesAMissingIndexAndKeepsAnExistingCount) {
  EXPECT_FALSE(PathExists(Data("ONE.SUB")));
  ASSERT_TRUE(SelectSub(1, false));
  EXPECT_EQ(ReadData("ONE.SUB"), std::string(100, '\0'));
  EXPECT_EQ(SelectedPostTotal(), 0u);
  EXPECT_FALSE(SelectSub(2, false));
  EXPECT_FALSE(SelectSub(-1, false));
  AddPosts(1, 3);
  ASSERT_TRUE(SelectSub(1, true));
  EXPECT_EQ(SelectedPostTotal(), 3u);
  EXPECT_EQ(SubPostTotal("ONE"), 3);
}

// A sub whose area name is not a plain file name has no index: selecting it
// fails and makes no file, here or where the name points.
TEST_F(SubIndexTest, AreaNameThatIsNoPlainFileNameSelectsNothing) {
  WriteSubsTable({{"Zero", "ZERO"}, {"Up", "../UP"}, {"Device", "con"}});
  const testing_support::TreeSnapshot before = testing_support::SnapshotTree(board->root);
  EXPECT_FALSE(SelectSub(1, true));
  EXPECT_FALSE(SelectSub(2, false));
  EXPECT_EQ(testing_support::TreeDifferences(before, testing_support::SnapshotTree(board->root)),
            "");
  ASSERT_TRUE(SelectSub(0, false));
  EXPECT_EQ(ReadData("ZERO.SUB"), std::string(100, '\0'));
}

TEST_F(SubIndexTest, DeletingPostOneOfFiveRenumbersAndFreesItsText) {
  AddPosts(1, 5);
  const std::vector<HeaderRecord> before = SubPosts("ONE");
  const size_t length = ReadData("ONE.SUB").size();
  ASSERT_TRUE(SelectSub(1, false));
  ASSERT_TRUE(DeletePost(1));
  const std::vector<HeaderRecord> after = SubPosts("ONE");
  ASSERT_EQ(after.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i].title, before[i + 1].title);
  EXPECT_EQ(ReadData("ONE.SUB").size(), length);
  EXPECT_FALSE(TextBlockInUse(before[0].locator, "ONE"));
  EXPECT_TRUE(TextBlockInUse(before[1].locator, "ONE"));
  EXPECT_EQ(StoredText(before[1].locator, "ONE"), "text 2\x1a");
  EXPECT_TRUE(DeletePost(9));  // outside 1..4: nothing
  EXPECT_EQ(SubPosts("ONE").size(), 4u);
}

TEST_F(SubIndexTest, ATextStillNamedByAnotherPostIsNotFreed) {
  AddPosts(1, 3);
  // Post 3 names the text of post 1 as well.
  std::string bytes = ReadData("ONE.SUB");
  bytes.replace(300 + 95, 5, bytes.substr(100 + 95, 5));
  WriteWholeFile(Data("ONE.SUB"), bytes);
  const TextLocator shared = SubPosts("ONE")[0].locator;
  ASSERT_TRUE(SelectSub(1, true));
  ASSERT_TRUE(DeletePost(1));
  EXPECT_TRUE(TextBlockInUse(shared, "ONE"));
  ASSERT_TRUE(DeletePost(2));  // post 2 is the old post 3: the last one naming it
  EXPECT_FALSE(TextBlockInUse(shared, "ONE"));
}

TEST_F(SubIndexTest, AnInterruptedDeletionsRepeatedLastRecordIsDropped) {
  AddPosts(1, 4);
  std::string bytes = ReadData("ONE.SUB");
  // Posts 2..4 moved down, the count not yet lowered.
  bytes.replace(100, 300, bytes.substr(200, 300));
  WriteWholeFile(Data("ONE.SUB"), bytes);
  ASSERT_TRUE(SelectSub(1, true));
  ASSERT_TRUE(OpenSubIndex(true));
  EXPECT_EQ(SelectedPostTotal(), 3u);
  CloseSubIndex();
  const std::vector<HeaderRecord> posts = SubPosts("ONE");
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[2].title, "Post 4");
}

TEST_F(SubIndexTest, DeletionCutOffAnywhereIsCompletedByTheNextExclusiveOpen) {
  // 500 posts, post 2 deleted: 498 records move, in chunks of 320. A run
  // killed part way leaves records moved up to any byte (one of them torn),
  // or the count lowered and the journal still there; the next exclusive
  // open ends with the deletion done once. Each round adds a post back.
  AddPosts(1, 500);
  const size_t length = ReadData("ONE.SUB").size();
  uint32_t next = 501;
  const int64_t stops[] = {0, 50, 100, 32000, 32000 + 250, 49750, 49800, -1};
  // With memory for all 498 records they are read once; without, a chunk at
  // a time.
  for (const uint64_t limit : {kDefaultBufferLimit, uint64_t{40000}})
  for (const int64_t stop : stops) {
    SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(stop));
    SetBufferLimitForTesting(limit);
    const std::vector<HeaderRecord> start = SubPosts("ONE");
    ASSERT_EQ(start.size(), 500u);
    ASSERT_TRUE(SelectSub(1, true));
    StopNextDeletionForTesting(stop);
    EXPECT_FALSE(DeletePost(2));
    EXPECT_TRUE(PathExists(Data("ONE.SUB.DEL")));
    ResetSubIndex();
    ASSERT_TRUE(SelectSub(1, true));
    ASSERT_TRUE(OpenSubIndex(true));
    EXPECT_EQ(SelectedPostTotal(), 499u);
    CloseSubIndex();
    EXPECT_FALSE(PathExists(Data("ONE.SUB.DEL")));
    const std::vector<HeaderRecord> after = SubPosts("ONE");
    ASSERT_EQ(after.size(), 499u);
    for (size_t i = 0; i < after.size(); ++i) {
      const size_t was = i == 0 ? 0 : i + 1;
      ASSERT_EQ(after[i].title, start[was].title) << i;
      ASSERT_EQ(after[i].serial, start[was].serial) << i;
      EXPECT_TRUE(TextBlockInUse(after[i].locator, "ONE")) << i;
    }
    // Cut off after the count, the text is left orphaned rather than freed.
    EXPECT_EQ(TextBlockInUse(start[1].locator, "ONE"), stop == -1);
    // Another exclusive open finds nothing left to do.
    ASSERT_TRUE(OpenSubIndex(true));
    EXPECT_EQ(SelectedPostTotal(), 499u);
    CloseSubIndex();
    AddPosts(next, next);
    ++next;
  }
  SetBufferLimitForTesting(kDefaultBufferLimit);
  EXPECT_EQ(ReadData("ONE.SUB").size(), length) << "the file keeps its length";
}

TEST_F(SubIndexTest, JournalOfAFinishedDeletionIsRemovedWithoutMovingAnything) {
  // Left over after the count was lowered, and then another program added a
  // post so that the count matches the journal again: its last record no
  // longer does.
  AddPosts(1, 400);
  ASSERT_TRUE(SelectSub(1, true));
  StopNextDeletionForTesting(-1);
  EXPECT_FALSE(DeletePost(1));
  ResetSubIndex();
  AddPosts(401, 401);  // the exclusive open here removes the journal
  EXPECT_FALSE(PathExists(Data("ONE.SUB.DEL")));
  ASSERT_TRUE(SelectSub(1, true));
  StopNextDeletionForTesting(-1);
  EXPECT_FALSE(DeletePost(1));
  ResetSubIndex();
  // Added behind the journal's back: the count is 400 again.
  std::string bytes = ReadData("ONE.SUB");
  const std::string record = bytes.substr(400 * 100, 100);
  std::string added = record;
  added[0] = 'X';
  bytes.replace(400 * 100, 100, added);
  PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 85, 400);
  WriteWholeFile(Data("ONE.SUB"), bytes);
  const std::vector<HeaderRecord> before = SubPosts("ONE");
  ASSERT_TRUE(SelectSub(1, true));
  ASSERT_TRUE(OpenSubIndex(true));
  EXPECT_EQ(SelectedPostTotal(), 400u);
  CloseSubIndex();
  EXPECT_FALSE(PathExists(Data("ONE.SUB.DEL")));
  const std::vector<HeaderRecord> after = SubPosts("ONE");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].title, before[i].title) << i;
}

TEST_F(SubIndexTest, WindowFollowsReadingDirection) {
  AddPosts(1, 500);
  ASSERT_TRUE(SelectSub(1, false));
  EXPECT_NE(GetPostHeader(337), nullptr);
  StatusChanged();
  MarkOnDisk(1);
  EXPECT_EQ(MarkSeen(338), 1);  // forward: 338..500 loaded
  MarkOnDisk(2);
  EXPECT_EQ(MarkSeen(500), 1);
  EXPECT_EQ(MarkSeen(338), 1);
  EXPECT_EQ(MarkSeen(200), 2);  // backward: 38..200 loaded
  MarkOnDisk(3);
  EXPECT_EQ(MarkSeen(38), 2);
  EXPECT_EQ(MarkSeen(200), 2);
  EXPECT_EQ(MarkSeen(201), 3);  // outside the window: read again
  EXPECT_EQ(GetPostHeader(0), nullptr);
  EXPECT_EQ(GetPostHeader(501), nullptr);
}

TEST_F(SubIndexTest, SmallSubIsReadWhole) {
  AddPosts(1, 100);
  ASSERT_TRUE(SelectSub(1, false));
  StatusChanged();
  EXPECT_NE(GetPostHeader(60), nullptr);
  MarkOnDisk(7);
  for (uint32_t n : {1u, 59u, 100u}) EXPECT_EQ(MarkSeen(n), 0) << n;
}

TEST_F(SubIndexTest, AnotherProgramsAppendIsSeenOnTheNextSelection) {
  AddPosts(1, 2);
  CurrentMailsort().multi_instance = true;
  ASSERT_TRUE(SelectSub(1, false));
  EXPECT_EQ(SelectedPostTotal(), 2u);
  // Another program adds a post and advances the serial in STATUS.DAT.
  std::string bytes = ReadData("ONE.SUB");
  bytes.resize(400, '\0');
  PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 85, 3);
  WriteWholeFile(Data("ONE.SUB"), bytes);
  std::string status = ReadData("STATUS.DAT");
  Put(reinterpret_cast<uint8_t*>(status.data()), kStatusMessageSerial,
      StatusU32(kStatusMessageSerial) + 5);
  WriteWholeFile(Data("STATUS.DAT"), status);
  ASSERT_TRUE(SelectSub(1, false));
  EXPECT_EQ(SelectedPostTotal(), 3u);
  CurrentMailsort().multi_instance = false;
}

// The index files stay open between posts; one another program replaced in
// between is read and written anew.
TEST_F(SubIndexTest, AnIndexReplacedBetweenPostsIsOpenedAnew) {
  AddPosts(1, 2);
  // The replacement holds post 1 only.
  std::string bytes = ReadData("ONE.SUB").substr(0, 2 * kHeaderRecordSize);
  PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 85, 1);
  WriteWholeFile(Data("ONE.NEW"), bytes);
  ASSERT_TRUE(PlatformRenameReplace(Data("ONE.NEW"), Data("ONE.SUB")));
  StatusChanged();
  EXPECT_NE(GetPostHeader(1), nullptr);
  EXPECT_EQ(SelectedPostTotal(), 1u) << "the count is read from the new file";
  AddPosts(3, 3);
  std::vector<std::string> titles;
  for (const HeaderRecord& r : SubPosts("ONE")) titles.push_back(r.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Post 1", "Post 3"}));
}

// Posts to more subs than are kept open: the index used longest ago is
// closed for the new one, and every post lands in its own sub.
TEST_F(SubIndexTest, PostsToManySubsInTurnLandInTheirOwnIndexes) {
  std::vector<SubSpec> subs;
  for (int i = 0; i < 20; ++i) subs.push_back({"Sub " + std::to_string(i), "S" + std::to_string(i)});
  WriteSubsTable(subs);
  for (uint32_t round = 1; round <= 3; ++round) {
    for (int i = 0; i < 20; ++i) {
      const int sub = round == 2 ? 19 - i : i;  // the second round backwards
      AddPosts(round * 100 + sub, round * 100 + sub, sub, "S" + std::to_string(sub));
    }
  }
  for (int i = 0; i < 20; ++i) {
    std::vector<uint16_t> from;
    for (const HeaderRecord& r : SubPosts("S" + std::to_string(i))) from.push_back(r.from_user);
    EXPECT_EQ(from, (std::vector<uint16_t>{static_cast<uint16_t>(100 + i),
                                           static_cast<uint16_t>(200 + i),
                                           static_cast<uint16_t>(300 + i)}))
        << i;
  }
}

// This run's own appends keep the window in step with the file without
// reading it again; a change another program makes shows once the status
// record says so.
TEST_F(SubIndexTest, OwnAppendsKeepTheWindowInStepWithoutReadingItAgain) {
  AddPosts(1, 300);
  ASSERT_TRUE(SelectSub(1, false));
  ASSERT_NE(GetPostHeader(300), nullptr);
  AddPosts(301, 310);
  const std::string bytes = ReadData("ONE.SUB");
  for (uint32_t n = 310 - (kHeaderWindow - 1); n <= 310; ++n) {
    const uint8_t* r = GetPostHeader(n);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), kHeaderRecordSize),
              bytes.substr(n * kHeaderRecordSize, kHeaderRecordSize))
        << n;
  }
  MarkOnDisk(9);
  EXPECT_EQ(MarkSeen(305), 0) << "the window was not read again";
  StatusChanged();
  EXPECT_EQ(MarkSeen(305), 9);
}

// Whatever mix of appends, deletions, reads and selections of another sub
// comes, every record the window hands out is the one on disk.
TEST_F(SubIndexTest, WindowAlwaysHandsOutTheRecordsOnDisk) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    ResetSubIndex();
    PlatformDelete(Data("ONE.SUB"));
    uint32_t next = 1;
    AddPosts(next, next + 150);
    next += 151;
    for (int step = 0; step < 40; ++step) {
      switch (rng() % 4) {
        case 0: {
          const uint32_t count = 1 + rng() % 30;
          AddPosts(next, next + count - 1);
          next += count;
          break;
        }
        case 1: {
          ASSERT_TRUE(SelectSub(1, false));
          ASSERT_TRUE(DeletePost(1 + rng() % SelectedPostTotal()));
          break;
        }
        case 2:
          ASSERT_TRUE(SelectSub(0, false));
          break;
        default:
          ASSERT_TRUE(SelectSub(1, false));
          GetPostHeader(1 + rng() % SelectedPostTotal());
          break;
      }
      ASSERT_TRUE(SelectSub(1, false));
      const uint32_t total = SelectedPostTotal();
      const std::string bytes = ReadData("ONE.SUB");
      ASSERT_GE(bytes.size(), (total + 1) * kHeaderRecordSize) << "seed " << seed;
      const uint32_t first = total > kHeaderWindow - 1 ? total - (kHeaderWindow - 1) : 1;
      for (uint32_t n = first; n <= total; ++n) {
        const uint8_t* r = GetPostHeader(n);
        ASSERT_NE(r, nullptr) << "seed " << seed << " step " << step << " post " << n;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(r), kHeaderRecordSize),
                  bytes.substr(n * kHeaderRecordSize, kHeaderRecordSize))
            << "seed " << seed << " step " << step << " post " << n;
      }
    }
  }
}

// Within a lock batch the index stays locked between uses, so an open that
// continues the lock need not look for a journal again; one this run's own
// deletion left behind when cut short is still found and completed.
TEST_F(SubIndexTest, ACutDeletionIsCompletedWhileTheLockIsHeldOver) {
  AddPosts(1, 50);
  SetLockBatchMilliseconds(kMaxLockBatchMs);
  ASSERT_TRUE(SelectSub(1, true));
  ASSERT_TRUE(OpenSubIndex(true));  // looks for a journal and finds none
  CloseSubIndex();
  StopNextDeletionForTesting(100);
  EXPECT_FALSE(DeletePost(2));
  ASSERT_TRUE(PathExists(Data("ONE.SUB.DEL")));
  ASSERT_TRUE(OpenSubIndex(true));  // the lock held over since
  EXPECT_EQ(SelectedPostTotal(), 49u);
  CloseSubIndex();
  EXPECT_FALSE(PathExists(Data("ONE.SUB.DEL")));
  ReleaseHeldFiles();
  SetLockBatchMilliseconds(0);
  std::vector<uint16_t> from;
  for (const HeaderRecord& r : SubPosts("ONE")) from.push_back(r.from_user);
  ASSERT_EQ(from.size(), 49u);
  EXPECT_EQ(from[0], 1);
  EXPECT_EQ(from[1], 3);
}

}  // namespace
