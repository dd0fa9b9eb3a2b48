#include "mailsort/records/text_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/records/block_file.h"
#include "mailsort/records/status_record.h"

namespace {

// Free blocks of the loaded section, ascending, as soon as needed of them
// are found; fewer when the section has fewer.
std::vector<uint16_t> CollectFreeBlocks(const BlockFile& file, uint32_t needed) {
  std::vector<uint16_t> blocks;
  blocks.reserve(needed);
  for (uint32_t i = NextFreeBlock(file, file.first_free);
       i < kBlocksPerSection && blocks.size() < needed;
       i = NextFreeBlock(file, i + 1)) {
    blocks.push_back(static_cast<uint16_t>(i));
  }
  return blocks;
}

// Writes the text into the blocks, one write per run of adjacent blocks;
// the tail of the last block is zero. False when a write falls short.
bool WriteBlocks(BlockFile* file, const std::vector<uint16_t>& blocks, const uint8_t* text,
                 uint32_t length) {
  const uint32_t section = static_cast<uint32_t>(file->loaded);
  // One buffer for the run's blocks, kept for the next text; only the part
  // past the text's end is zeroed.
  static std::vector<uint8_t> run;
  size_t first = 0;
  while (first < blocks.size()) {
    size_t last = first;
    while (last + 1 < blocks.size() && blocks[last + 1] == blocks[last] + 1) ++last;
    const uint32_t count = static_cast<uint32_t>(last - first + 1);
    run.resize(static_cast<size_t>(count) * kBlockSize);
    const uint32_t from = static_cast<uint32_t>(first) * kBlockSize;
    const size_t from_text = std::min<size_t>(length - from, run.size());
    std::memcpy(run.data(), text + from, from_text);
    std::memset(run.data() + from_text, 0, run.size() - from_text);
    const int64_t offset = BlockOffset(section, blocks[first]);
    if (PlatformWriteAt(file->handle, offset, run.data(), run.size()) !=
        static_cast<int64_t>(run.size())) {
      return false;
    }
    first = last + 1;
  }
  return true;
}

bool StoreInBlockFile(const uint8_t* text, uint32_t length, TextLocator* locator,
                      const std::string& area) {
  locator->text_ref = 0;
  if (length == 0) return true;
  const uint32_t needed = BlocksForLength(length);
  if (needed >= kBlocksPerSection) return false;
  BlockFile file;
  if (!OpenBlockFile(area, &file)) return false;
  // The table is written only after every block of the text: a failed
  // block write leaves the blocks free. A table that could not be written
  // whole may hold some of the chain's entries: those blocks are lost to
  // later texts, but text_ref stays 0 and nothing points at them.
  bool stored = false;
  for (uint32_t k = 0; k < kSectionCount; ++k) {
    if (KnownTooFull(file, k, needed)) continue;
    if (!LoadSection(&file, k)) break;
    if (file.known_was_stale) {
      // The file changed in a way its identity did not show: the search
      // starts over on the tables as the file holds them.
      file.known_was_stale = false;
      k = static_cast<uint32_t>(-1);
      continue;
    }
    const std::vector<uint16_t> blocks = CollectFreeBlocks(file, needed);
    if (blocks.size() < needed) continue;
    if (!WriteBlocks(&file, blocks, text, length)) break;
    for (size_t j = 0; j < blocks.size(); ++j) {
      SetEntry(&file, blocks[j], j + 1 < blocks.size() ? blocks[j + 1] : kLastBlock);
    }
    // The blocks were the first free ones from first_free on: every entry
    // up to the last of them is in use now.
    file.first_free = blocks.back() + 1u;
    if (SaveSection(&file)) {
      locator->text_ref = TextRef(k, blocks[0]);
      stored = true;
    }
    break;
  }
  CloseBlockFile(&file);
  return stored;
}

bool StoreInFile(const std::string& path, const uint8_t* text, uint32_t length) {
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return false;
  const uint32_t written = length > 0 ? BlockTransfer(handle, const_cast<uint8_t*>(text), 1,
                                                      length, true)
                                      : 0;
  CloseFile(handle);
  return written == length;
}

// A text of its own file takes the next serial whose file does not exist
// yet. A serial can meet a file already there when the advance of
// message_serial was lost (a single-instance run killed before it saved the
// status record): that file holds a stored text and is passed over, never
// overwritten. The bound only keeps a damaged directory from being walked
// for ever.
constexpr uint32_t kMostSerialsPassedOver = 1u << 20;

bool StoreInOwnFile(const uint8_t* text, uint32_t length, TextLocator* locator,
                    const std::string& area) {
  for (uint32_t tries = 0; tries < kMostSerialsPassedOver; ++tries) {
    locator->text_ref = TakeMessageSerial();
    const std::string path = OwnFilePath(locator->storage_type, locator->text_ref, area);
    const int handle = ShareOpen(path, ShareExtra::kCreateNew);
    if (handle < 1) {
      if (LastOpenError() == OpenError::kExists) continue;
      return false;
    }
    const uint32_t written =
        length > 0 ? BlockTransfer(handle, const_cast<uint8_t*>(text), 1, length, true) : 0;
    CloseFile(handle);
    if (written == length) return true;
    // The file is this store's own, just created: a part of a text that
    // nothing will name is not left behind.
    PlatformDelete(path);
    return false;
  }
  return false;
}

}  // namespace

std::string OwnFilePath(uint8_t storage_type, uint32_t serial, const std::string& area) {
  std::string directory = CurrentRun().text_directory;
  if (storage_type == kStoreOwnFileInArea) directory += area + "\\";
  return OwnTextFileName(directory, serial);
}

bool StoreText(const uint8_t* text, uint32_t length, TextLocator* locator,
               const std::string& area) {
  switch (locator->storage_type) {
    case kStoreOwnFile:
    case kStoreOwnFileInArea:
      return StoreInOwnFile(text, length, locator, area);
    case kStoreBlockFile:
      return StoreInBlockFile(text, length, locator, area);
    case kStoreFullPath:
      return StoreInFile(area, text, length);
    default:
      ConsoleWrite(Format("Illegal storage type of %u on save!", locator->storage_type));
      return false;
  }
}

void DeleteText(const TextLocator& locator, const std::string& area) {
  if (locator.storage_type == kStoreOwnFile || locator.storage_type == kStoreOwnFileInArea) {
    PlatformDelete(OwnFilePath(locator.storage_type, locator.text_ref, area));
    return;
  }
  if (locator.storage_type != kStoreBlockFile) return;
  const uint32_t section = TextRefSection(locator.text_ref);
  uint32_t block = TextRefBlock(locator.text_ref);
  if (block == 0 || section >= kSectionCount) return;
  BlockFile file;
  if (!OpenBlockFile(area, &file)) return;
  if (!LoadSection(&file, section)) {
    CloseBlockFile(&file);
    return;
  }
  // A chain that loops ends where it meets a block it has already freed.
  while (block > 0 && block < kBlocksPerSection) {
    const uint32_t next = file.table[block];
    SetEntry(&file, block, 0);
    block = next;
  }
  SaveSection(&file);
  CloseBlockFile(&file);
}

std::string ReadStoredText(const TextLocator& locator, const std::string& area) {
  if (locator.storage_type != kStoreBlockFile) return "";
  const int handle = ReadOnlyOpen(BlockFilePath(area));
  if (handle < 1) return "";
  const uint32_t section = TextRefSection(locator.text_ref);
  uint32_t block = TextRefBlock(locator.text_ref);
  std::vector<uint8_t> table(kTableSize);
  std::string text;
  const bool have_table =
      PlatformReadAt(handle, SectionOffset(section), table.data(),
                     kTableSize) == kTableSize;
  // A chain never holds more blocks than a section has; the bound keeps a
  // damaged table from looping.
  for (uint32_t steps = 0; have_table && block != 0 && block != kLastBlock &&
                           block < kBlocksPerSection && steps < kBlocksPerSection;
       ++steps) {
    char bytes[kBlockSize];
    if (PlatformReadAt(handle, BlockOffset(section, block), bytes, kBlockSize) != kBlockSize) break;
    text.append(bytes, kBlockSize);
    const size_t end = text.find('\x1A', text.size() - kBlockSize);
    if (end != std::string::npos) {
      text.resize(end + 1);
      break;
    }
    block = TableEntry(table.data(), block);
  }
  CloseFile(handle);
  return text;
}
