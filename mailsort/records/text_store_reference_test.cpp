// StoreText on block files compared with a plain model of the allocation
// rules on random files: partial and missing sections, random tables, random
// text lengths. The file bytes and the locator must come out the same.
#include <random>

#include "common/byte_order.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/text_store.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// Reads entry i of the table that starts at byte offset table in the file image; entries are two
// bytes each, so entry 3 sits at table + 6.
uint16_t EntryAt(const std::string& file, size_t table, uint32_t i) {
  return GetU16(reinterpret_cast<const uint8_t*>(file.data()) + table + 2 * i);
}

// Overwrites bytes at offset, first padding the image with zero bytes when the new bytes would
// reach past its end.
void PutAt(std::string* file, size_t offset, const std::string& bytes) {
  if (file->size() < offset + bytes.size()) file->resize(offset + bytes.size(), '\0');
  file->replace(offset, bytes.size(), bytes);
}

// The allocation rules step by step on the file's bytes in memory.
std::string ModelStore(std::string file, const std::string& text, uint32_t* text_ref) {
  *text_ref = 0;
  // A missing file, or one too short to hold section 0's whole table, is modelled as a new block
  // file: a zero table, so every block is free, and the size a new file is made at.
  if (file.size() < kTableSize) {
    PutAt(&file, 0, std::string(kTableSize, '\0'));
    file.resize(kNewBlockFileSize, '\0');
  }
  // Blocks of 512 bytes, rounded up: 513 bytes need 2.
  const uint32_t needed = static_cast<uint32_t>((text.size() + 511) / 512);
  for (uint32_t k = 0; k < kSectionCount; ++k) {
    const size_t start = static_cast<size_t>(k) * kSectionSize;
    // A later section whose table is missing or cut short gets a zero table, with any bytes
    // already there overwritten. All its blocks are then free, so it is the section taken, since
    // no text here needs a whole section.
    if (k != 0) {
      if (file.size() < start) file.resize(start, '\0');
      if (start + kTableSize > file.size()) PutAt(&file, start, std::string(kTableSize, '\0'));
    }
    std::vector<uint16_t> blocks;
    // Block 0 is never taken. The first free blocks are taken in ascending order, and the store
    // must match that order even though it starts its search from first_free.
    for (uint32_t i = 1; i < kBlocksPerSection && blocks.size() < needed; ++i) {
      if (EntryAt(file, start, i) == 0) blocks.push_back(static_cast<uint16_t>(i));
    }
    if (blocks.size() < needed) continue;
    // Each block is written whole, the last one padded with zeros. Its entry names the next block
    // of the chain, or kLastBlock for the last block.
    for (size_t j = 0; j < blocks.size(); ++j) {
      std::string block = text.substr(j * 512, 512);
      block.resize(512, '\0');
      PutAt(&file, static_cast<size_t>(BlockOffset(k, blocks[j])), block);
      uint8_t entry[2];
      PutU16(entry, j + 1 < blocks.size() ? blocks[j + 1] : kLastBlock);
      PutAt(&file, start + 2 * blocks[j], std::string(reinterpret_cast<char*>(entry), 2));
    }
    *text_ref = k * kBlocksPerSection + blocks[0];
    break;
  }
  return file;
}

using TextStoreModelTest = DeliveryTest;

TEST_F(TextStoreModelTest, StoreMatchesTheModelOnRandomFiles) {
  std::mt19937 random(20240611);
  const std::string path = board->text_dir + "AREA.DAT";
  for (int round = 0; round < 40; ++round) {
    // Up to three sections, each mostly or partly full, the last cut short.
    const uint32_t sections = random() % 4;
    std::string file;
    for (uint32_t k = 0; k < sections; ++k) {
      std::string table(kTableSize, '\0');
      // A third of the sections keep only 1 percent of their blocks free; a free_percent of 0
      // marks every block from 1 on as in use.
      const uint32_t free_percent = random() % 3 == 0 ? 1 : random() % 100;
      for (uint32_t i = 1; i < kBlocksPerSection; ++i) {
        if (random() % 100 >= free_percent) PutU16(reinterpret_cast<uint8_t*>(&table[2 * i]), 0xFFFF);
      }
      PutAt(&file, static_cast<size_t>(k) * kSectionSize, table);
      file.resize(static_cast<size_t>(k) * kSectionSize + kTableSize + (random() % 300) * 512);
    }
    // Half the rounds cut up to 4999 bytes off the end, which can cut into a table and so reach
    // the cases above.
    if (!file.empty() && random() % 2 == 0) file.resize(file.size() - random() % 5000);
    std::string text(1 + random() % 20000, '\0');
    for (char& c : text) c = static_cast<char>(random());

    uint32_t expected_ref = 0;
    const std::string expected = ModelStore(file, text, &expected_ref);
    WriteWholeFile(path, file);
    TextLocator locator{2, 999};
    StoreText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
              &locator, "AREA");
    const std::string actual = ReadWholeFile(path);
    ASSERT_EQ(locator.text_ref, expected_ref) << "round " << round;
    ASSERT_EQ(actual.size(), expected.size()) << "round " << round;
    ASSERT_TRUE(actual == expected) << "round " << round;
  }
}

}  // namespace
