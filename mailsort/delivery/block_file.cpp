#include "mailsort/delivery/block_file.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/run_values.h"

namespace {

void ReadTable(BlockFile* file, int64_t start) {
  uint8_t bytes[kTableSize] = {};
  PlatformSeek(file->handle, start, 0);
  PlatformRead(file->handle, bytes, kTableSize);
  for (uint32_t i = 0; i < kBlocksPerSection; ++i) file->table[i] = GetU16(bytes + 2 * i);
}

void WriteTable(BlockFile* file, int64_t start) {
  uint8_t bytes[kTableSize];
  for (uint32_t i = 0; i < kBlocksPerSection; ++i) PutU16(bytes + 2 * i, file->table[i]);
  PlatformSeek(file->handle, start, 0);
  PlatformWrite(file->handle, bytes, kTableSize);
  if (start + kTableSize > file->length) file->length = start + kTableSize;
}

}  // namespace

std::string BlockFilePath(const std::string& area) {
  return CurrentRun().text_directory + area + ".DAT";
}

bool OpenBlockFile(const std::string& area, BlockFile* file) {
  *file = BlockFile{};
  file->handle = ShareOpen(BlockFilePath(area), ShareExtra::kCreate);
  if (file->handle < 1) {
    file->handle = -1;
    return false;
  }
  file->length = PlatformLength(file->handle);
  if (file->length < kTableSize) {
    file->table.fill(0);
    WriteTable(file, 0);
    PlatformTruncate(file->handle, kNewBlockFileSize);
    file->length = kNewBlockFileSize;
  } else {
    ReadTable(file, 0);
  }
  file->loaded = 0;
  return true;
}

void CloseBlockFile(BlockFile* file) {
  file->handle = CloseFile(file->handle);
  file->loaded = -1;
}

void LoadSection(BlockFile* file, uint32_t k) {
  if (file->loaded == static_cast<int>(k)) return;
  const int64_t start = static_cast<int64_t>(k) * kSectionSize;
  if (file->length < start) {
    PlatformTruncate(file->handle, start);
    file->length = start;
  }
  if (start + kTableSize <= file->length) {
    ReadTable(file, start);
  } else {
    file->table.fill(0);
    WriteTable(file, start);
  }
  file->loaded = static_cast<int>(k);
}

void SaveSection(BlockFile* file) {
  if (file->loaded < 0) return;
  WriteTable(file, static_cast<int64_t>(file->loaded) * kSectionSize);
}
