/*
 * Tests the status record's two modes against STATUS.DAT on a test board. In single-instance mode,
 * changes stay in memory until SaveStatus. In multi-instance mode, the record is read and written
 * around each change, and the lock is released after it. Only the message serial or the change
 * counter marks the sub cache. Further tests cover counters that wrap, a deleted file, and a file
 * replaced between changes.
 */
#include "mailsort/records/status_record.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/sub_cache_state.h"

namespace {

using StatusRecordTest = DeliveryTest;

// Changes one field straight in the file, bypassing the module as another program would; width is
// 1, 2 or 4, and any other width writes the bytes back unchanged.
void PutOnDisk(const testing_support::Installation& board, size_t offset, uint32_t value,
               int width) {
  std::string bytes = testing_support::ReadWholeFile(board.data_dir + "STATUS.DAT");
  auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + offset;
  if (width == 1) *p = static_cast<uint8_t>(value);
  if (width == 2) PutU16(p, static_cast<uint16_t>(value));
  if (width == 4) PutU32(p, value);
  testing_support::WriteWholeFile(board.data_dir + "STATUS.DAT", bytes);
}

TEST_F(StatusRecordTest, SingleInstanceCountsInMemoryUntilSaved) {
  CountInStatus(kStatusMailCount);
  CountInStatus(kStatusMailCount);
  EXPECT_EQ(StatusU16(kStatusMailCount), 2);
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 0);  // a crash now leaves the disk as it was
  SaveStatus();
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 2);
  // The write at offset 0 covers the record without growing the file.
  EXPECT_EQ(ReadData("STATUS.DAT").size(), kStatusRecordSize);
}

TEST_F(StatusRecordTest, MultiInstanceRereadsAndWritesAroundEveryChange) {
  CurrentMailsort().multi_instance = true;
  // The disk values differ from memory, so the results show a reread before each change: 100 + 1 =
  // 101.
  PutOnDisk(*board, kStatusMailCount.offset, 100, 2);
  PutOnDisk(*board, kStatusMessageSerial.offset, 5000, 4);
  CountInStatus(kStatusMailCount);
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 101);
  // The value before the advance is returned; 5001 is left both in memory and on disk.
  EXPECT_EQ(TakeMessageSerial(), 5000u);
  EXPECT_EQ(StatusU32(kStatusMessageSerial), 5001u);
  const std::string disk = ReadData("STATUS.DAT");
  EXPECT_EQ(Get(reinterpret_cast<const uint8_t*>(disk.data()), kStatusMessageSerial), 5001u);
  // The lock is released: another program can open the file.
  const int handle = ShareOpen(Data("STATUS.DAT"));
  EXPECT_GE(handle, 1);
  CloseFile(handle);
}

TEST_F(StatusRecordTest, RefreshMarksTheSubCacheOnlyForSerialOrChangeCounter) {
  CurrentMailsort().multi_instance = true;
  struct Case {
    size_t offset;
    int width;
    bool stale;
  } cases[] = {
      {kStatusMessageSerial.offset, 4, true},
      {kStatusChangeCounter.offset, 1, true},
      {kStatusMailCount.offset, 2, false},
      {kStatusNetworkChangeCounter.offset, 1, false},
  };
  // Each case writes a different value, so its field changes on disk.
  uint32_t value = 1;
  for (const Case& c : cases) {
    // The state is reset before each case, so only that case's PeekStatus can mark it.
    SubIndexCacheState() = SubCacheState::kCurrent;
    PutOnDisk(*board, c.offset, value++, c.width);
    PeekStatus();
    EXPECT_EQ(SubIndexCacheState() == SubCacheState::kStatusChanged, c.stale) << c.offset;
  }
}

TEST_F(StatusRecordTest, PeekIsNothingInSingleInstanceMode) {
  // In single-instance mode, PeekStatus, LockStatus and UnlockStatus leave both sides alone:
  // memory stays 0 and the disk stays 7.
  PutOnDisk(*board, kStatusMailCount.offset, 7, 2);
  PeekStatus();
  LockStatus();
  UnlockStatus();
  EXPECT_EQ(StatusU16(kStatusMailCount), 0);
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 7);
}

TEST_F(StatusRecordTest, MissingStatusFileKeepsTheRecordInMemory) {
  CurrentMailsort().multi_instance = true;
  PlatformDelete(Data("STATUS.DAT"));
  // Each count finds no file; SaveStatus reports success and does not create it, so memory reaches
  // 2.
  CountInStatus(kStatusFeedbackCount);
  CountInStatus(kStatusFeedbackCount);
  EXPECT_EQ(StatusU16(kStatusFeedbackCount), 2);
  EXPECT_FALSE(PlatformFileExists(Data("STATUS.DAT")));
}

TEST_F(StatusRecordTest, CountersWrap) {
  Put(CurrentMailsort().status.data(), kStatusPostCount, 0xFFFF);
  CountInStatus(kStatusPostCount);
  EXPECT_EQ(StatusU16(kStatusPostCount), 0);
}

// STATUS.DAT stays open between changes; another program that replaces or
// deletes it in between is followed: the next change reads and writes the
// file the path names then.
TEST_F(StatusRecordTest, MultiInstanceFollowsAStatusFileReplacedOrDeletedBetweenChanges) {
  CurrentMailsort().multi_instance = true;
  CountInStatus(kStatusMailCount);
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 1);

  // The kept file is renamed aside and a copy is written at the old path; then a field is changed
  // in the copy only.
  const auto replace = [&](size_t offset, uint32_t value, int width) {
    const std::string old_path = Data("STATUS.DAT");
    const std::string new_path = Data("STATUS.NEW");
    ASSERT_TRUE(PlatformRenameReplace(old_path, new_path));
    testing_support::WriteWholeFile(old_path, testing_support::ReadWholeFile(new_path));
    PutOnDisk(*board, offset, value, width);
  };
  replace(kStatusMailCount.offset, 500, 2);
  // The count must read the copy's 500 and write 501 to the copy, not to the renamed file.
  CountInStatus(kStatusMailCount);
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 501);
  EXPECT_EQ(StatusU16(kStatusMailCount), 501);

  replace(kStatusMessageSerial.offset, 9000, 4);
  SubIndexCacheState() = SubCacheState::kCurrent;
  // PeekStatus also reads the file the path names now, and the new serial marks the cache.
  PeekStatus();
  EXPECT_EQ(StatusU32(kStatusMessageSerial), 9000u);
  EXPECT_EQ(SubIndexCacheState(), SubCacheState::kStatusChanged);

  // With the file gone, the count still succeeds: memory goes from 501 to 502 and no file is
  // created.
  PlatformDelete(Data("STATUS.DAT"));
  EXPECT_TRUE(CountInStatus(kStatusMailCount));  // a missing file is no failure
  EXPECT_EQ(StatusU16(kStatusMailCount), 502);
  EXPECT_FALSE(PlatformFileExists(Data("STATUS.DAT")));
}

}  // namespace
