// The system list: BBSLIST.NET, its numbered parts BBSLIST.n / BBSLIST.Ann
// and their deltas BBSLIST.(n + 512), read into records, merged, written
// back and appended to the node table.
//
// Text format: the file is scanned for token characters; everything else is
// skipped. A first byte '~' gives the update stamp (the number after it) and
// the first line is skipped. "@n" starts (or, when the buffer already holds
// system n, rebuilds) the record of system n; "*phone " (12 characters at
// most, ended by a space), "\"name\"" (39 at most, ended by a quote or CR),
// "#speed", ":group", "." (delete) and the 15 modifier characters of
// SystemFlagOf set its fields. Tokens before the first "@" change nothing.
#ifndef NETMAIL_MESHCALC_MODEL_SYSTEM_LIST_H_
#define NETMAIL_MESHCALC_MODEL_SYSTEM_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "meshcalc/model/network_model.h"

inline constexpr int kWholeSystemList = -1;
inline constexpr int kDeltaOffset = 512;

// Name (without directory) of file n: -1 BBSLIST.NET; 1..255 BBSLIST.A<hex>
// when that file exists in directory, else BBSLIST.<n>; 513..767 (deltas)
// BBSLIST.<n>.
std::string SystemListFileName(const std::string& directory, int n);

// Records a text holds: the '@' outside double quotes (a quote toggles, CR
// or LF ends the quoted state).
int32_t CountSystemListText(const std::string& text);

// CountSystemListText of file n; 0 when it cannot be opened.
int32_t CountSystemListRecords(const NetworkModel& model, int n);

// Finds the record of a parse's buffer that a "@n" token rebuilds: the last
// one of system n, or -1.
class RecordFinder {
 public:
  virtual ~RecordFinder() = default;
  virtual int32_t Find(uint16_t system) const = 0;
  // Record i now holds system (new, or renumbered by a '.' token). Other
  // records never share a number other than 0xFFFF, so the old number has
  // no record left.
  virtual void Moved(int32_t i, uint16_t old_system, uint16_t system) = 0;
};

// Applies text, read as file number n, to buffer: records of systems the
// buffer already holds (the record finder finds) are rebuilt, others
// appended. Sets *my_group for this system's record (a ':' token, or a part
// number 1..253). Returns the update stamp.
int32_t ParseSystemListWith(const std::string& text, int n, uint16_t this_system,
                            uint8_t* my_group, std::vector<NodeRecord>* buffer,
                            RecordFinder* finder);

// ParseSystemListWith, finding records through slots, a table of 65536
// entries (the last record of each system number; -1 where the buffer has
// none) that it leaves all -1 again, so that one table serves every file.
// Without slots a table of its own is made.
int32_t ParseSystemList(const std::string& text, int n, uint16_t this_system,
                        uint8_t* my_group, std::vector<NodeRecord>* buffer,
                        std::vector<int32_t>* slots = nullptr);

// Parses a text as ParseSystemList does (the loaders take one as a
// parameter, so that the tests can give another finder).
using SystemListParser = int32_t (*)(const std::string& text, int n, uint16_t this_system,
                                     uint8_t* my_group, std::vector<NodeRecord>* buffer,
                                     std::vector<int32_t>* slots);

// Reads file n into buffer (parse). A file that cannot be opened changes
// nothing and gives stamp 0; *opened (optional) tells which.
int32_t ReadSystemListFile(NetworkModel* model, int n,
                           std::vector<NodeRecord>* buffer,
                           bool* opened = nullptr,
                           SystemListParser parse = ParseSystemList);

// The text of a merged part: the stamp line "~<stamp>\r\n", then one line
// per record not deleted, an empty line before each change of the first
// three phone characters.
std::string FormatSystemListPart(int32_t stamp,
                                 const std::vector<NodeRecord>& records);

// Writes FormatSystemListPart to BBSLIST.<part> (decimal name), created or
// truncated through ShareOpen. Returns false when it could not be written.
bool WriteSystemListPart(const NetworkModel& model, int part, int32_t stamp,
                         const std::vector<NodeRecord>& records);

// Reads file n (-1 or a part 1..255) and the part's delta into part_buffer,
// sorts it, rewrites the part when a delta was merged, removes the delta
// and appends the surviving records to the node table. The delta is kept
// when the merged part could not be written, or when it exists but could
// not be read, so that its changes are never lost.
void LoadSystemListPart(NetworkModel* model, int n, SystemListParser parse = ParseSystemList);

#endif  // NETMAIL_MESHCALC_MODEL_SYSTEM_LIST_H_
