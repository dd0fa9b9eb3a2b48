#include "mailsort/records/block_file.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"

namespace {

// Entries are looked at four at a time: a word of four u16 entries has its
// high lane bits set where an entry is zero (exact, no false lanes).
uint64_t ZeroLanes(const uint16_t* four) {
  uint64_t v;
  std::memcpy(&v, four, sizeof v);
  constexpr uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
  return ~(((v & kLow15) + kLow15) | v) & ~kLow15;
}

uint16_t FreeCount(const BlockFile& file) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < kBlocksPerSection; i += 4) {
    // One bit per zero entry at the bottom of its lane, summed by a multiply.
    const uint64_t ones = (ZeroLanes(&file.table[i]) >> 15) & 0x0001000100010001ull;
    count += static_cast<uint32_t>((ones * 0x0001000100010001ull) >> 48);
  }
  return static_cast<uint16_t>(count - (file.table[0] == 0));  // entry 0 is never a block
}

// No entry of the loaded table set since it was loaded or saved.
void NothingChanged(BlockFile* file) {
  file->changed_from = kBlocksPerSection;
  file->changed_to = 0;
}

// Reads section k's table. False when the file does not hold all of it,
// that is when it ends before the table's end. A table just as this process
// kept it last keeps its first_free and free count; any other is counted
// and searched from block 1.
bool ReadTable(BlockFile* file, uint32_t k) {
  uint8_t bytes[kTableSize];
  if (PlatformReadAt(file->handle, SectionOffset(k), bytes, kTableSize) !=
      kTableSize) {
    return false;
  }
  for (uint32_t i = 0; i < kBlocksPerSection; ++i) file->table[i] = TableEntry(bytes, i);
  file->on_disk = file->table;
  NothingChanged(file);
  const SectionKnowledge* known = file->known;
  if (known != nullptr && known->table_section == static_cast<int>(k) &&
      known->table == file->table) {
    file->first_free = known->table_first_free;
    file->free_count = known->table_free;
    file->on_disk_is_kept = true;
  } else {
    file->first_free = 1;
    file->free_count = FreeCount(*file);
    file->on_disk_is_kept = false;
  }
  return true;
}

// A zeroed table in memory (all its blocks free).
void ZeroTable(BlockFile* file) {
  file->table.fill(0);
  file->on_disk_is_kept = false;
  NothingChanged(file);
  file->first_free = 1;
  file->free_count = kBlocksPerSection - 1;  // entry 0 is never a block
}

// Writes the entries from..to-1 of the table at start. A file that ends
// before start grows with zeros up to it. False unless all were written.
bool WriteTable(BlockFile* file, int64_t start, uint32_t from = 0,
                uint32_t to = kBlocksPerSection) {
  uint8_t bytes[kTableSize];
  for (uint32_t i = from; i < to; ++i) SetTableEntry(bytes, i - from, file->table[i]);
  const int64_t size = kTableEntrySize * static_cast<int64_t>(to - from);
  if (PlatformWriteAt(file->handle, start + kTableEntrySize * from, bytes, size) != size) {
    return false;
  }
  std::copy(file->table.begin() + from, file->table.begin() + to, file->on_disk.begin() + from);
  return true;
}

// Keeps the loaded table as the file holds it: the next open in a batch
// takes it from memory, and a table read again that is still the same keeps
// what is known of it. When what was kept is that table but for the entries
// from..to-1 (just written), only those are copied; a table just read that
// is the one kept (from == to) is not copied at all.
void KeepTable(BlockFile* file, uint32_t from, uint32_t to) {
  SectionKnowledge* known = file->known;
  if (known == nullptr) return;
  if (!file->on_disk_is_kept || known->table_section != file->loaded) {
    from = 0;
    to = kBlocksPerSection;
  }
  known->table_section = file->loaded;
  std::copy(file->on_disk.begin() + from, file->on_disk.begin() + to, known->table.begin() + from);
  known->table_first_free = file->first_free;
  known->table_free = file->free_count;
  file->on_disk_is_kept = true;
}

// What the process knows of each block file, by area, for the run.
std::map<std::string, SectionKnowledge>& Knowledge() {
  static std::map<std::string, SectionKnowledge> knowledge;
  return knowledge;
}

// Section k's table was just read from the file: the first table met past
// the known ones adds to them; one whose free count differs from the known
// one shows that the file changed unnoticed, and all is forgotten.
void NoteTableRead(BlockFile* file, uint32_t k) {
  std::vector<uint16_t>& counts = file->known->free_counts;
  const uint16_t count = file->free_count;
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
  file->handle = -1;
  file->loaded = -1;
  file->first_free = 1;
  file->on_disk_is_kept = false;
  file->known = nullptr;
  file->continued = false;
  file->known_was_stale = false;
  SectionKnowledge* known = &Knowledge()[area];
  const std::string& directory = CurrentRun().text_directory;
  if (known->path.empty() || known->text_directory != directory) {
    known->text_directory = directory;
    known->path = BlockFilePath(area);
  }
  const std::string& path = known->path;
  if (known->kept.path != path) {  // another board's file of that area
    known->kept.released_valid = false;
    known->free_counts.clear();
  }
  known->kept.note_identity = true;
  file->handle = TakeKeptFile(&known->kept, path, ShareExtra::kCreate);
  if (file->handle < 1) {
    file->handle = -1;
    return false;
  }
  file->known = known;
  file->continued = known->kept.continued;
  const bool unchanged = file->continued || (known->kept.released_valid && known->kept.taken_valid &&
                                              known->kept.taken == known->kept.released);
  known->kept.released_valid = false;  // until the lock is let go again
  if (unchanged) return true;
  file->known->free_counts.clear();
  if (!ReadTable(file, 0)) {  // shorter than one table: a new block file
    ZeroTable(file);
    if (!WriteTable(file, 0) || !PlatformTruncate(file->handle, kNewBlockFileSize)) {
      CloseBlockFile(file);
      return false;
    }
  }
  file->loaded = 0;
  NoteTableRead(file, 0);
  KeepTable(file, 0, 0);
  return true;
}

void CloseBlockFile(BlockFile* file) {
  // The identity is taken by the kept file while the lock is still held:
  // nothing can write between the last write of this open and the note.
  if (file->known != nullptr && file->handle >= 1) ReleaseKeptFile(&file->known->kept);
  file->handle = -1;
  file->loaded = -1;
  file->known = nullptr;
}

uint32_t NextFreeBlock(const BlockFile& file, uint32_t from) {
  uint32_t i = from;
  while (i < kBlocksPerSection && (i & 3) != 0) {
    if (file.table[i] == 0) return i;
    ++i;
  }
  while (i < kBlocksPerSection && ZeroLanes(&file.table[i]) == 0) i += 4;
  while (i < kBlocksPerSection && file.table[i] != 0) ++i;
  return i;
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
  known.kept.released_valid = PlatformIdentifyOpen(handle, &known.kept.released);
  CloseFile(handle);
}

bool LoadSection(BlockFile* file, uint32_t k) {
  if (file->loaded == static_cast<int>(k)) return true;
  // A file that does not hold the whole table gets a zeroed one at the
  // section's start; one that ends before the start is first extended to it.
  const int64_t start = SectionOffset(k);
  if (file->continued && file->known->table_section == static_cast<int>(k)) {
    file->table = file->known->table;
    file->on_disk = file->table;
    file->first_free = file->known->table_first_free;
    file->free_count = file->known->table_free;
    file->on_disk_is_kept = true;
    NothingChanged(file);
    file->loaded = static_cast<int>(k);
    return true;
  }
  if (!ReadTable(file, k)) {
    ZeroTable(file);
    if (!WriteTable(file, start)) {
      file->loaded = -1;
      return false;
    }
  }
  file->loaded = static_cast<int>(k);
  if (file->known != nullptr) NoteTableRead(file, k);
  KeepTable(file, 0, 0);
  return true;
}

bool SaveSection(BlockFile* file) {
  if (file->loaded < 0) return false;
  // Only the entries that changed since the table was read are written:
  // those set, less any set back to what the file holds at either end.
  uint32_t from = file->changed_from;
  uint32_t to = std::max(file->changed_from, file->changed_to);
  while (from < to && file->table[from] == file->on_disk[from]) ++from;
  while (to > from && file->table[to - 1] == file->on_disk[to - 1]) --to;
  // The section's free count moves by what changed in from..to.
  int32_t freed = 0;
  for (uint32_t i = from; i < to; ++i) {
    freed += (file->table[i] == 0) - (file->on_disk[i] == 0);
    if (file->table[i] == 0 && i != 0 && i < file->first_free) file->first_free = i;
  }
  const bool written =
      from == to || WriteTable(file, SectionOffset(static_cast<uint32_t>(file->loaded)), from, to);
  if (written) {
    file->free_count = static_cast<uint16_t>(file->free_count + freed);
    NothingChanged(file);
    KeepTable(file, from, to);
  } else if (file->known != nullptr) {
    file->known->table_section = -1;
  }
  if (file->known != nullptr) {
    std::vector<uint16_t>& counts = file->known->free_counts;
    const uint32_t k = static_cast<uint32_t>(file->loaded);
    if (!written) {
      counts.clear();  // the table on disk may be half written
    } else if (k < counts.size()) {
      counts[k] = static_cast<uint16_t>(counts[k] + freed);
    } else if (k == counts.size()) {
      counts.push_back(file->free_count);
    }
  }
  return written;
}
