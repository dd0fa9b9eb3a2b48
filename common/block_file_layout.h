// The layout of the text store's block files: message-text directory + area
// name + ".DAT" (common/file_names.h). The file is a row of sections:
//
//   offset within a section  size        content
//   0                        4096 bytes  allocation table: 2048 u16 entries,
//                                        entry i describing block i
//   4096 + i * 512           512 bytes   block i, i = 0..2047
//
// Entry 0: block free. Otherwise the block is in use and the entry is the
// next block of the same text in the same section, 0xFFFF for the last.
// Entry and block 0 are never used; a text never spans sections; sections
// 0..1023 are used. A new file is 80,896 bytes: section 0's zeroed table and
// room for 150 blocks. A text's place, its text_ref, is section * 2048 +
// first block.
#ifndef NETMAIL_COMMON_BLOCK_FILE_LAYOUT_H_
#define NETMAIL_COMMON_BLOCK_FILE_LAYOUT_H_

#include <cstdint>

#include "common/byte_order.h"

inline constexpr uint32_t kBlocksPerSection = 2048;
inline constexpr uint32_t kTableEntrySize = 2;
inline constexpr uint32_t kTableSize = 4096;
inline constexpr uint32_t kBlockSize = 512;
inline constexpr uint32_t kSectionSize = 1052672;
inline constexpr uint32_t kSectionCount = 1024;
inline constexpr uint32_t kNewFileBlocks = 150;
inline constexpr uint32_t kNewBlockFileSize = 80896;
inline constexpr uint16_t kFreeBlock = 0;
inline constexpr uint16_t kLastBlock = 0xFFFF;

static_assert(kTableSize == kBlocksPerSection * kTableEntrySize,
              "the table has one entry per block");
static_assert(kSectionSize == kTableSize + kBlocksPerSection * kBlockSize,
              "a section is its table and its blocks");
static_assert(kNewBlockFileSize == kTableSize + kNewFileBlocks * kBlockSize,
              "a new file is a table and room for 150 blocks");

// Byte offset of section k's table.
inline int64_t SectionOffset(uint32_t k) { return static_cast<int64_t>(k) * kSectionSize; }

// Byte offset of block i of section k.
inline int64_t BlockOffset(uint32_t k, uint32_t i) {
  return SectionOffset(k) + kTableSize + static_cast<int64_t>(i) * kBlockSize;
}

// Blocks a text of length bytes takes.
inline uint32_t BlocksForLength(uint32_t length) {
  return static_cast<uint32_t>((static_cast<uint64_t>(length) + kBlockSize - 1) / kBlockSize);
}

// Entry i of a table as stored (table: the table's bytes).
inline uint16_t TableEntry(const uint8_t* table, uint32_t i) {
  return GetU16(table + kTableEntrySize * i);
}
inline void SetTableEntry(uint8_t* table, uint32_t i, uint16_t value) {
  PutU16(table + kTableEntrySize * i, value);
}

// A text's place and back.
inline uint32_t TextRef(uint32_t section, uint32_t first_block) {
  return section * kBlocksPerSection + first_block;
}
inline uint32_t TextRefSection(uint32_t text_ref) { return text_ref / kBlocksPerSection; }
inline uint32_t TextRefBlock(uint32_t text_ref) { return text_ref % kBlocksPerSection; }

#endif  // NETMAIL_COMMON_BLOCK_FILE_LAYOUT_H_
