#include "mailsort/delivery/block_file.h"

#include <map>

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

// What the process knows of each block file, by area, for the run.
std::map<std::string, SectionKnowledge>& Knowledge() {
  static std::map<std::string, SectionKnowledge> knowledge;
  return knowledge;
}

uint16_t FreeCount(const BlockFile& file) {
  uint16_t count = 0;
  for (uint32_t i = 1; i < kBlocksPerSection; ++i) count += file.table[i] == 0;
  return count;
}

// Section k's table was just read from the file: the first table met past
// the known ones adds to them; one whose free count differs from the known
// one shows that the file changed unnoticed, and all is forgotten.
void NoteTableRead(BlockFile* file, uint32_t k) {
  std::vector<uint16_t>& counts = file->known->free_counts;
  const uint16_t count = FreeCount(*file);
  if (k < counts.size() && counts[k] != count) {
    counts.clear();
    file->known_was_stale = true;
  } else if (k == counts.size()) {
    counts.push_back(count);
  }
}

}  // namespace

std::string BlockFilePath(const std::string& area) {
  return BlockFileName(CurrentRun().text_directory, area);
}

bool OpenBlockFile(const std::string& area, BlockFile* file) {
  *file = BlockFile{};
  const std::string path = BlockFilePath(area);
  SectionKnowledge* known = &Knowledge()[area];
  if (known->kept.path != path) {  // another board's file of that area
    known->valid = false;
    known->free_counts.clear();
  }
  file->handle = TakeKeptFile(&known->kept, path, ShareExtra::kCreate);
  if (file->handle < 1) {
    file->handle = -1;
    return false;
  }
  file->known = known;
  FileIdentity now;
  const bool unchanged = file->known->valid && PlatformIdentifyOpen(file->handle, &now) &&
                         now == file->known->identity;
  file->known->valid = false;  // until the identity is taken again at the close
  if (unchanged) return true;
  file->known->free_counts.clear();
  if (!ReadTable(file, 0)) {  // shorter than one table: a new block file
    file->table.fill(0);
    if (!WriteTable(file, 0) || !PlatformTruncate(file->handle, kNewBlockFileSize)) {
      CloseBlockFile(file);
      return false;
    }
  }
  file->loaded = 0;
  NoteTableRead(file, 0);
  return true;
}

void CloseBlockFile(BlockFile* file) {
  // The identity is taken while the lock is still held: nothing can write
  // between the last write of this open and the note.
  if (file->known != nullptr && file->handle >= 1) {
    file->known->valid = PlatformIdentifyOpen(file->handle, &file->known->identity);
    ReleaseKeptFile(&file->known->kept);
  }
  file->handle = -1;
  file->loaded = -1;
  file->known = nullptr;
}

bool KnownTooFull(const BlockFile& file, uint32_t k, uint32_t needed) {
  return file.known != nullptr && k < file.known->free_counts.size() &&
         file.known->free_counts[k] < needed;
}

void ForgetBlockFile(const std::string& area) {
  const auto found = Knowledge().find(area);
  if (found == Knowledge().end()) return;
  CloseKeptFile(&found->second.kept);
  Knowledge().erase(found);
}

void CloseBlockFiles() {
  for (auto& [area, known] : Knowledge()) CloseKeptFile(&known.kept);
  Knowledge().clear();
}

void TrustBlockFileForTesting(const std::string& area) {
  const int handle = OpenShared(BlockFilePath(area));
  SectionKnowledge& known = Knowledge()[area];
  known.valid = PlatformIdentifyOpen(handle, &known.identity);
  CloseFile(handle);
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
  if (file->known != nullptr) NoteTableRead(file, k);
  return true;
}

bool SaveSection(BlockFile* file) {
  if (file->loaded < 0) return false;
  const bool written = WriteTable(file, static_cast<int64_t>(file->loaded) * kSectionSize);
  if (file->known != nullptr) {
    std::vector<uint16_t>& counts = file->known->free_counts;
    const uint32_t k = static_cast<uint32_t>(file->loaded);
    if (!written) {
      counts.clear();  // the table on disk may be half written
    } else if (k < counts.size()) {
      counts[k] = FreeCount(*file);
    } else if (k == counts.size()) {
      counts.push_back(FreeCount(*file));
    }
  }
  return written;
}
