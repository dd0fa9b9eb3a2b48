/*
 * Tests how block files under the board's text directory are opened, grown and refused. A file too
 * short to hold a table is reset to an all-zero new file. A later section comes into the file only
 * when it is saved. An absent directory makes opening fail.
 */
#include "mailsort/records/block_file.h"

#include "common/byte_order.h"
#include "common/run_values.h"
#include "mailsort/testing/delivery_fixture.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

using BlockFileTest = DeliveryTest;

TEST_F(BlockFileTest, ShortFileBecomesANewBlockFile) {
  // An empty file and a 100-byte file of 0x55 both count as too short: each is replaced by
  // kNewBlockFileSize zero bytes and reports no section loaded.
  for (const std::string& start : {std::string(), std::string(100, '\x55')}) {
    WriteWholeFile(board->text_dir + "AREA.DAT", start);
    BlockFile file;
    ASSERT_TRUE(OpenBlockFile("AREA", &file));
    EXPECT_EQ(file.loaded, 0);
    CloseBlockFile(&file);
    EXPECT_EQ(ReadWholeFile(board->text_dir + "AREA.DAT"), std::string(kNewBlockFileSize, '\0'));
  }
}

TEST_F(BlockFileTest, ExistingTableIsReadAndLaterSectionsAreMadeOnDemand) {
  std::string bytes(kNewBlockFileSize, '\0');
  // Table entries are u16, so entry 5 of section 0 lies at byte 2 * 5 = 10.
  PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 2 * 5, 0xFFFF);
  WriteWholeFile(board->text_dir + "AREA.DAT", bytes);
  BlockFile file;
  ASSERT_TRUE(OpenBlockFile("AREA", &file));
  EXPECT_EQ(file.table[5], 0xFFFF);
  LoadSection(&file, 2);
  // Section 2 lies past the file's end, so its table loads as all zeros and entry 5 reads 0.
  EXPECT_EQ(file.table[5], 0);
  SetEntry(&file, 7, 0xFFFF);
  SaveSection(&file);
  LoadSection(&file, 0);
  EXPECT_EQ(file.table[5], 0xFFFF);
  CloseBlockFile(&file);
  const std::string after = ReadWholeFile(board->text_dir + "AREA.DAT");
  ASSERT_EQ(after.size(), 2u * kSectionSize + kTableSize);
  // Entry 7 of section 2 lies at byte 2 * kSectionSize + 2 * 7 = 2 * kSectionSize + 14, and the
  // file ends with that section's table.
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(after.data()) + 2 * kSectionSize + 14),
            0xFFFF);
  // Section 1 was never loaded: the gap between the sections is zeros.
  EXPECT_EQ(after.substr(kSectionSize, kTableSize), std::string(kTableSize, '\0'));
}

TEST_F(BlockFileTest, MissingDirectoryFailsToOpen) {
  CurrentRun().text_directory = board->root + "nowhere/";
  BlockFile file;
  EXPECT_FALSE(OpenBlockFile("EMAIL", &file));
}

}  // namespace
