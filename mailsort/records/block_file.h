// Block files of the message text store: message-text directory + area name
// + ".DAT" (the e-mail area's is text/EMAIL.DAT), laid out as
// common/block_file_layout.h describes.
//
// A BlockFile is one deny-all open for the whole of one store or delete, so
// that two instances never allocate from the same table at once.
//
// Between two opens the process keeps what it learned of each block file:
// the count of free blocks of sections 0..n-1, and the file's identity
// (device, inode, length, modification and change time) taken just before
// its lock was released. At the next open that knowledge holds only while
// the identity is unchanged; otherwise it is dropped and the tables are read
// again from section 0. It spares reading the tables of full sections for
// every text. The table a text is allocated from is always read from the
// file under the lock, so a block another program took is never handed out;
// and when its free count differs from the one known, the knowledge is
// dropped and the search starts over from the file alone. (Where file times
// are coarser than the writes, a section another program freed blocks in
// may go unnoticed until the file changes again: its free blocks are then
// passed over, not taken twice.)
#ifndef NETMAIL_MAILSORT_RECORDS_BLOCK_FILE_H_
#define NETMAIL_MAILSORT_RECORDS_BLOCK_FILE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/block_file_layout.h"
#include "common/file_routines.h"
#include "common/platform_files.h"

// What is known of one block file between two opens (see above), with its
// handle, which stays open through the run and is locked for each open.
// The file's identity is the one its kept handle noted when its lock was
// last let go. While the lock is held over from one use to the next (a lock
// batch), the file cannot have changed: the identity is not checked, and the
// table last read or written is taken from memory.
struct SectionKnowledge {
  KeptFile kept;
  std::string text_directory;  // the directory path was made for
  std::string path;            // the file's path in it
  std::vector<uint16_t> free_counts;  // free blocks of sections 0..size-1
  int table_section = -1;             // the section of table, -1: none
  std::array<uint16_t, kBlocksPerSection> table{};  // as the file held it last
  uint32_t table_first_free = 1;      // first_free of table (see BlockFile)
  uint16_t table_free = 0;            // free blocks of table
};

// The tables are filled when a section is loaded, not before: an open that
// finds the file as it left it loads none, and zeroing 8 KB for every text
// stored would cost more than the rest of the bookkeeping.
struct BlockFile {
  int handle = -1;
  int loaded = -1;     // section whose table is in memory
  // Entries 1..first_free-1 of table are all in use: the search for free
  // blocks starts at first_free.
  uint32_t first_free = 1;
  uint16_t free_count = 0;  // free blocks of on_disk
  bool on_disk_is_kept = false;  // on_disk is the table its knowledge keeps
  // Entries set (through SetEntry) since the table was loaded or saved lie
  // in changed_from..changed_to-1.
  uint32_t changed_from = kBlocksPerSection;
  uint32_t changed_to = 0;
  std::array<uint16_t, kBlocksPerSection> table;
  std::array<uint16_t, kBlocksPerSection> on_disk;  // the loaded table as read
  SectionKnowledge* known = nullptr;  // this file's, kept for the run
  bool continued = false;        // the lock was held since the last open
  bool known_was_stale = false;  // a table read disagreed with what was known
};

// Path of the block file of an area.
std::string BlockFilePath(const std::string& area);

// Opens (creating) the area's block file deny-all. A file shorter than one
// table gets a zeroed table and the length of a new file. Loads section 0,
// except when the file is as this process last left it (then no section is
// loaded). Returns false (and holds nothing open) when it cannot be opened or
// a new file's table cannot be written.
bool OpenBlockFile(const std::string& area, BlockFile* file);
// Releases the file's lock (its identity is noted when the lock is let go).
void CloseBlockFile(BlockFile* file);

// The first free block of the loaded section at or after from (never block
// 0), kBlocksPerSection when there is none.
uint32_t NextFreeBlock(const BlockFile& file, uint32_t from);

// True when what is known of the file says section k has fewer than needed
// free blocks, so that loading its table would only show it too full.
bool KnownTooFull(const BlockFile& file, uint32_t k, uint32_t needed);

// Drops what this process knows of the area's block file and closes it, as
// if it had not been opened yet (the uncached path, for comparisons).
void ForgetBlockFile(const std::string& area);
// The same for every block file (the end of a run).
void CloseBlockFiles();

// Takes the file's present identity as the one last left by this process,
// as a file system whose times do not move would show it after a write by
// another program. For tests of that case only.
void TrustBlockFileForTesting(const std::string& area);

// Makes section k's table the loaded one: extends a file that ends before
// the section's start, reads the table when the file holds it whole, and
// otherwise writes a zeroed table there. False when that table could not be
// written (a full disk); no section is loaded then. A table whose free count
// differs from the one known drops the knowledge and sets known_was_stale.
bool LoadSection(BlockFile* file, uint32_t k);
// Sets entry i of the loaded table (in memory; SaveSection writes it).
inline void SetEntry(BlockFile* file, uint32_t i, uint16_t value) {
  file->table[i] = value;
  if (i < file->changed_from) file->changed_from = i;
  if (i + 1 > file->changed_to) file->changed_to = i + 1;
}

// Writes the entries of the loaded table set since it was loaded back at
// its section's start (those that differ from the file's); false unless
// they were written whole (the knowledge of the file is dropped then).
bool SaveSection(BlockFile* file);

#endif  // NETMAIL_MAILSORT_RECORDS_BLOCK_FILE_H_
