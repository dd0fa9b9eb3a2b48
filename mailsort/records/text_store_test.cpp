/*
 * Exercises the text store on real files under the delivery fixture: block counts and read-back,
 * overflow into section 1, freeing a chain, own files named by serial, type 255, an illegal type
 * and a disk that fills up. The helpers read EMAIL.DAT whole and decode section tables from it.
 * FillSectionZeroExcept writes a block file whose section 0 has only the given blocks free. Within
 * a test, each store sees the file the stores before it left, so their order sets the expected
 * refs.
 */
#include "mailsort/records/text_store.h"

#include <random>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "common/testing/file_size_limit.h"
#include "mailsort/records/status_record.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class TextStoreTest : public DeliveryTest {
 protected:
  std::string BlockFile() const { return ReadWholeFile(board->text_dir + "EMAIL.DAT"); }
  // Section s's table starts at s * kSectionSize, with two bytes per entry.
  uint16_t Entry(const std::string& file, uint32_t section, uint32_t block) const {
    return GetU16(reinterpret_cast<const uint8_t*>(file.data()) + section * kSectionSize +
                  2 * block);
  }
  // Stores with type 2 in EMAIL by default and drops StoreText's result: the tests judge by the
  // locator and the file.
  TextLocator Store(const std::string& text, uint8_t type = 2,
                    const std::string& area = "EMAIL") {
    TextLocator locator;
    locator.storage_type = type;
    StoreText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
              &locator, area);
    return locator;
  }
  // Marks every block of section 0 in use except the given ones.
  void FillSectionZeroExcept(const std::vector<uint16_t>& free_blocks) {
    // A file of the new size holding section 0 only. Entry 0 stays 0 and every other entry becomes
    // 0xFFFF, the in-use mark that the tests also read as a chain's end.
    std::string file(kNewBlockFileSize, '\0');
    for (uint32_t i = 1; i < kBlocksPerSection; ++i) {
      PutU16(reinterpret_cast<uint8_t*>(file.data()) + 2 * i, 0xFFFF);
    }
    for (uint16_t b : free_blocks) PutU16(reinterpret_cast<uint8_t*>(file.data()) + 2 * b, 0);
    WriteWholeFile(board->text_dir + "EMAIL.DAT", file);
  }
};

TEST_F(TextStoreTest, BlocksNeededAndTextReadsBack) {
  struct Case {
    size_t length;
    size_t blocks;
  } cases[] = {{1, 1}, {511, 1}, {512, 1}, {513, 2}, {1800, 4}, {70000, 137}};
  std::mt19937 random(7);
  // The texts share one fresh file and take the lowest free blocks, so each starts right after the
  // one before: the refs run 1, 2, 3, 4, 6, 10.
  uint32_t next_free = 1;
  for (const Case& c : cases) {
    std::string text(c.length, '\0');
    for (char& ch : text) ch = static_cast<char>('a' + random() % 26);
    const TextLocator locator = Store(text);
    EXPECT_EQ(locator.text_ref, next_free) << c.length;
    const std::string chain = ChainBytes(locator);
    ASSERT_EQ(chain.size(), c.blocks * kBlockSize) << c.length;
    EXPECT_EQ(chain.substr(0, c.length), text);
    EXPECT_EQ(chain.substr(c.length), std::string(chain.size() - c.length, '\0'));
    next_free += static_cast<uint32_t>(c.blocks);
  }
  EXPECT_EQ(Entry(BlockFile(), 0, 0), 0) << "block 0 is never used";
}

TEST_F(TextStoreTest, NewBlockFileHasRoomFor150Blocks) {
  // One byte needs only block 1, so the file keeps the size a new block file is created at instead
  // of being grown by the write.
  Store("x");
  EXPECT_EQ(BlockFile().size(), kNewBlockFileSize);
}

TEST_F(TextStoreTest, TextThatDoesNotFitInSectionZeroGoesToSectionOneWhole) {
  // Section 0 has only blocks 100 and 200 free: two blocks, too few for a three-block text.
  FillSectionZeroExcept({100, 200});
  const std::string before = BlockFile().substr(0, kTableSize);
  const TextLocator locator = Store(std::string(1500, 'q'));  // 3 blocks
  const std::string file = BlockFile();
  EXPECT_EQ(file.substr(0, kTableSize), before) << "section 0 untouched";
  // Section 1 is new and empty, so its blocks 1 to 3 are chained and the ref is one section plus
  // block 1.
  EXPECT_EQ(locator.text_ref, kBlocksPerSection + 1);
  EXPECT_EQ(Entry(file, 1, 1), 2);
  EXPECT_EQ(Entry(file, 1, 2), 3);
  EXPECT_EQ(Entry(file, 1, 3), 0xFFFF);
  EXPECT_GE(file.size(), kSectionSize + kTableSize + 4u * kBlockSize);
  EXPECT_EQ(ChainBytes(locator).substr(0, 1500), std::string(1500, 'q'));

  // Two blocks still fit in section 0, in ascending order of the free ones.
  const TextLocator small = Store(std::string(600, 's'));
  EXPECT_EQ(small.text_ref, 100u);
  EXPECT_EQ(Entry(BlockFile(), 0, 100), 200);
  EXPECT_EQ(Entry(BlockFile(), 0, 200), 0xFFFF);
}

TEST_F(TextStoreTest, DeleteFreesExactlyItsChain) {
  // a takes blocks 1 and 2, b takes 3 to 5 and c takes 6, so only entries 3 to 5 may change.
  const TextLocator a = Store(std::string(1000, 'a'));
  const TextLocator b = Store(std::string(1500, 'b'));
  const TextLocator c = Store(std::string(10, 'c'));
  const std::string before = BlockFile();
  DeleteText(b, "EMAIL");
  const std::string after = BlockFile();
  for (uint32_t i = 0; i < 10; ++i) {
    const bool in_b = i >= 3 && i <= 5;
    EXPECT_EQ(Entry(after, 0, i), in_b ? 0 : Entry(before, 0, i)) << i;
  }
  EXPECT_EQ(ChainBytes(a).substr(0, 1000), std::string(1000, 'a'));
  EXPECT_EQ(ChainBytes(c).substr(0, 10), std::string(10, 'c'));
  // The freed blocks are taken again, lowest first.
  EXPECT_EQ(Store("d").text_ref, 3u);
}

TEST_F(TextStoreTest, EmptyOrUnstorableTextNamesNoBlocks) {
  TextLocator stored = Store("keep me");
  // An empty text gets text_ref 0, and DeleteText returns at block 0, so the chain at block 1
  // stays.
  TextLocator empty = Store("");
  EXPECT_EQ(empty.text_ref % kBlocksPerSection, 0u);
  DeleteText(empty, "EMAIL");
  EXPECT_EQ(ChainBytes(stored).substr(0, 7), "keep me");
  EXPECT_EQ(Entry(BlockFile(), 0, 1), 0xFFFF);

  // With the text directory pointing nowhere, the block file cannot be opened. The preset 12345 is
  // still cleared, because StoreText zeroes text_ref before trying.
  CurrentRun().text_directory = board->root + "nowhere/";
  TextLocator failed;
  failed.storage_type = 2;
  failed.text_ref = 12345;
  EXPECT_FALSE(StoreText(reinterpret_cast<const uint8_t*>("abc"), 3, &failed, "EMAIL"));
  EXPECT_EQ(failed.text_ref % kBlocksPerSection, 0u);
}

TEST_F(TextStoreTest, OwnFilesAreNamedByTheSerialInHex) {
  PlatformMakeDirectory(board->text_dir + "GENERAL");
  // 6699 is 1a2b in hexadecimal, so the type 1 file is GENERAL/1a2b, and the serial moves on to
  // 6700, named 1a2c.
  Put(CurrentMailsort().status.data(), kStatusMessageSerial, 6699);
  const TextLocator one = Store("in the subdirectory", 1, "GENERAL");
  EXPECT_EQ(one.text_ref, 6699u);
  EXPECT_EQ(StatusU32(kStatusMessageSerial), 6700u);
  EXPECT_EQ(ReadWholeFile(board->text_dir + "GENERAL/1a2b"), "in the subdirectory");
  // Type 0 does not use the area in the path and writes into the text directory itself.
  const TextLocator zero = Store("in the text directory", 0, "GENERAL");
  EXPECT_EQ(zero.text_ref, 6700u);
  EXPECT_EQ(ReadWholeFile(board->text_dir + "1a2c"), "in the text directory");

  DeleteText(one, "GENERAL");
  DeleteText(zero, "GENERAL");
  EXPECT_FALSE(PlatformFileExists(board->text_dir + "GENERAL/1a2b"));
  EXPECT_FALSE(PlatformFileExists(board->text_dir + "1a2c"));
  DeleteText(zero, "GENERAL");  // already gone: nothing happens
}

// A run killed before it saved message_serial leaves texts under serials
// the next run takes again: those files are passed over, never overwritten.
TEST_F(TextStoreTest, OwnFileOfATakenSerialIsPassedOverNotOverwritten) {
  PlatformMakeDirectory(board->text_dir + "GENERAL");
  struct Case {
    uint8_t type;
    std::string dir;
  } cases[] = {{0, board->text_dir}, {1, board->text_dir + "GENERAL/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Put(CurrentMailsort().status.data(), kStatusMessageSerial, 6699);
    WriteWholeFile(c.dir + "1a2b", "first");
    // The ref 6701 expected below holds only where 1A2C and 1a2c name one file, so that creating
    // 1a2c finds it already existing.
    WriteWholeFile(c.dir + "1A2C", "second");  // another spelling of 1a2c
    const TextLocator locator = Store("third", c.type, "GENERAL");
    EXPECT_EQ(locator.text_ref, 6701u);
    // Each serial passed over is still used up: three are taken, 6699 to 6701.
    EXPECT_EQ(StatusU32(kStatusMessageSerial), 6702u);
    EXPECT_EQ(ReadWholeFile(c.dir + "1a2b"), "first");
    EXPECT_EQ(ReadWholeFile(c.dir + "1A2C"), "second");
    EXPECT_EQ(ReadWholeFile(c.dir + "1a2d"), "third");
  }
}

TEST_F(TextStoreTest, TypeTwoFiftyFiveWritesTheGivenPathAndKeepsTheRef) {
  const std::string path = board->root + "given.txt";
  TextLocator locator;
  locator.storage_type = 255;
  // Type 255 takes the area as a full path and keeps text_ref; no serial is taken, so
  // message_serial stays 0.
  locator.text_ref = 99;
  EXPECT_TRUE(StoreText(reinterpret_cast<const uint8_t*>("abc"), 3, &locator, path));
  EXPECT_EQ(locator.text_ref, 99u);
  EXPECT_EQ(ReadWholeFile(path), "abc");
  EXPECT_EQ(StatusU32(kStatusMessageSerial), 0u);
}

TEST_F(TextStoreTest, IllegalStorageTypeStoresNothing) {
  TextLocator locator;
  locator.storage_type = 17;
  locator.text_ref = 42;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StoreText(reinterpret_cast<const uint8_t*>("abc"), 3, &locator, "EMAIL"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal storage type of 17 on save!");
  EXPECT_EQ(locator.text_ref, 42u);
  EXPECT_FALSE(PlatformFileExists(board->text_dir + "EMAIL.DAT"));
}

TEST_F(TextStoreTest, DeleteIgnoresRefsOutsideTheFile) {
  Store("x");
  const std::string before = BlockFile();
  // Section 5000 is past kSectionCount, so DeleteText returns before opening the file; storage
  // type 17 is ignored at once.
  DeleteText(TextLocator{2, 5000u * kBlocksPerSection + 3}, "EMAIL");  // section beyond 1023
  DeleteText(TextLocator{17, 1}, "EMAIL");
  EXPECT_EQ(BlockFile(), before);
}

// A disk that fills up while a text is stored: nothing is stored, the
// locator names no blocks and no allocation table takes the text's blocks.
TEST_F(TextStoreTest, FullDiskStoresNothingAndTakesNoBlocks) {
  struct Case {
    const char* what;
    bool section_zero_full;  // else a new block file (none when existing is false)
    bool existing;
    size_t length;
  } cases[] = {
      {"a new block file cannot reach its size", false, false, 10},
      {"the text's blocks lie beyond the disk's end", false, true, 160 * kBlockSize},
      {"the next section's table cannot be written", true, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformDelete(board->text_dir + "EMAIL.DAT");
    if (c.section_zero_full) {
      FillSectionZeroExcept({});
    } else if (c.existing) {
      // Length 0 returns before the block file is opened, so the file is then written by hand at
      // the new size.
      Store("");  // an empty text creates nothing
      WriteWholeFile(board->text_dir + "EMAIL.DAT", std::string(kNewBlockFileSize, '\0'));
    }
    const std::string before = c.existing ? BlockFile() : "";
    TextLocator locator;
    locator.storage_type = 2;
    locator.text_ref = 77;
    const std::string text(c.length, 't');
    {
      // The cap holds only inside this block: 5000 bytes for a missing file and the new-file size
      // for an existing one, so any write past that size falls short.
      testing_support::FileSizeLimit full_disk(c.existing ? kNewBlockFileSize : 5000);
      ASSERT_TRUE(full_disk.active());
      EXPECT_FALSE(StoreText(reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<uint32_t>(text.size()), &locator, "EMAIL"));
    }
    // Every case ends with text_ref 0. For an existing file, section 0's table and the file size
    // are unchanged, because blocks are written before any entry is set.
    EXPECT_EQ(locator.text_ref, 0u);
    if (c.existing) {
      EXPECT_EQ(BlockFile().substr(0, kTableSize), before.substr(0, kTableSize));
      EXPECT_EQ(BlockFile().size(), before.size());
    }
  }
}

}  // namespace
