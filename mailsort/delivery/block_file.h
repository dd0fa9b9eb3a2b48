// Block files of the message text store: message-text directory + area name
// + ".DAT" (the e-mail area's is text/EMAIL.DAT).
//
// The file is a row of sections of 1,052,672 bytes:
//   0                 4096 bytes  allocation table, 2048 u16 entries; entry i
//                                 describes block i of the section
//   4096 + i * 512    512 bytes   block i, i = 0..2047
// Entry 0: block free. Otherwise the block is in use and the entry is the
// next block of the same text in the same section, 0xFFFF for the last.
// Entry and block 0 are never used; a text never spans sections; sections
// 0..1023 are used. A new file is 80,896 bytes: section 0's zeroed table and
// room for 150 blocks.
//
// A BlockFile is one deny-all open for the whole of one store or delete, so
// that two instances never allocate from the same table at once.
#ifndef NETMAIL_MAILSORT_DELIVERY_BLOCK_FILE_H_
#define NETMAIL_MAILSORT_DELIVERY_BLOCK_FILE_H_

#include <array>
#include <cstdint>
#include <string>

inline constexpr uint32_t kSectionSize = 1052672;
inline constexpr uint32_t kTableSize = 4096;
inline constexpr uint32_t kBlockSize = 512;
inline constexpr uint32_t kBlocksPerSection = 2048;
inline constexpr uint32_t kSectionCount = 1024;
inline constexpr uint32_t kNewBlockFileSize = 80896;
inline constexpr uint16_t kLastBlock = 0xFFFF;

struct BlockFile {
  int handle = -1;
  int loaded = -1;     // section whose table is in memory
  std::array<uint16_t, kBlocksPerSection> table{};
};

// Path of the block file of an area.
std::string BlockFilePath(const std::string& area);

// Opens (creating) the area's block file deny-all. A file shorter than one
// table gets a zeroed table and the length of a new file. Loads section 0.
// Returns false (and holds nothing open) when it cannot be opened or a new
// file's table cannot be written.
bool OpenBlockFile(const std::string& area, BlockFile* file);
void CloseBlockFile(BlockFile* file);

// Makes section k's table the loaded one: extends a file that ends before
// the section's start, reads the table when the file holds it whole, and
// otherwise writes a zeroed table there. False when that table could not be
// written (a full disk); no section is loaded then.
bool LoadSection(BlockFile* file, uint32_t k);
// Writes the loaded table back at its section's start; false unless it was
// written whole.
bool SaveSection(BlockFile* file);

// Byte offset of block i of section k.
inline int64_t BlockOffset(uint32_t k, uint32_t i) {
  return static_cast<int64_t>(k) * kSectionSize + kTableSize + static_cast<int64_t>(i) * kBlockSize;
}

#endif  // NETMAIL_MAILSORT_DELIVERY_BLOCK_FILE_H_
