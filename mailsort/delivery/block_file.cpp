#include "mailsort/delivery/block_file.h"

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"

namespace {

// Reads the table at start. False when the file does not hold all of it,
// that is when it ends before start + 4096.
bool ReadTable(BlockFile* file, int64_t start) {
  uint8_t bytes[kTableSize];
  if (PlatformReadAt(file->handle, start, bytes, kTableSize) != kTableSize) return false;
  for (uint32_t i = 0; i < kBlocksPerSection; ++i) file->table[i] = GetU16(bytes + 2 * i);
  return true;
}

// A file that ends before start grows with zeros up to it. False unless
// the whole table was written.
bool WriteTable(BlockFile* file, int64_t start) {
  uint8_t bytes[kTableSize];
  for (uint32_t i = 0; i < kBlocksPerSection; ++i) PutU16(bytes + 2 * i, file->table[i]);
  return PlatformWriteAt(file->handle, start, bytes, kTableSize) == kTableSize;
}

}  // namespace

std::string BlockFilePath(const std::string& area) {
  return BlockFileName(CurrentRun().text_directory, area);
}

bool OpenBlockFile(const std::string& area, BlockFile* file) {
  *file = BlockFile{};
  file->handle = ShareOpen(BlockFilePath(area), ShareExtra::kCreate);
  if (file->handle < 1) {
    file->handle = -1;
    return false;
  }
  if (!ReadTable(file, 0)) {  // shorter than one table: a new block file
    file->table.fill(0);
    if (!WriteTable(file, 0) || !PlatformTruncate(file->handle, kNewBlockFileSize)) {
      CloseBlockFile(file);
      return false;
    }
  }
  file->loaded = 0;
  return true;
}

void CloseBlockFile(BlockFile* file) {
  file->handle = CloseFile(file->handle);
  file->loaded = -1;
}

bool LoadSection(BlockFile* file, uint32_t k) {
  if (file->loaded == static_cast<int>(k)) return true;
  // A file that does not hold the whole table gets a zeroed one at the
  // section's start; one that ends before the start is first extended to it.
  const int64_t start = static_cast<int64_t>(k) * kSectionSize;
  if (!ReadTable(file, start)) {
    file->table.fill(0);
    if (!WriteTable(file, start)) {
      file->loaded = -1;
      return false;
    }
  }
  file->loaded = static_cast<int>(k);
  return true;
}

bool SaveSection(BlockFile* file) {
  if (file->loaded < 0) return false;
  return WriteTable(file, static_cast<int64_t>(file->loaded) * kSectionSize);
}
