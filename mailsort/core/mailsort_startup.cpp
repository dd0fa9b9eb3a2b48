/*
 * Loads mailsort's start-up state into RunValues and MailsortState. MailsortStartup reads the
 * configuration, the status record and the sub-board file, then parses the external program and
 * kill list tables with ParseExternalPrograms and ParseKillList. Both parsers use SplitLines and
 * SplitTableLine. A missing status or sub-board file stops the run with kCouldNotRun, while a
 * missing table only leaves that table empty. Each hook is called only after the state it may read
 * is filled: the handshake builder after the status record and multi_instance, and the sub-table
 * loader after the sub-boards.
 */
#include "mailsort/core/mailsort_startup.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"

namespace {

// Splits text into lines at runs of CR and LF; empty pieces are dropped.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    // Skipping the whole run of CR and LF gives "a", "b" for "a\r\n\r\nb"; npos means only line
    // breaks remained.
    start = text.find_first_not_of("\r\n", end);
    if (start == std::string::npos) break;
  }
  return lines;
}

// Splits a table line into its first field and the rest; false when the line
// is empty or has nothing after its first two fields' separator.
bool SplitTableLine(std::string line, std::string* first, std::string* second,
                    std::string* rest) {
  std::vector<char> buffer(line.begin(), line.end());
  // The added NUL marks the end of the line for the whitespace skip and the field tests below.
  buffer.push_back('\0');
  char* p = buffer.data();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* field1 = p;
  char* field2 = NextField(field1);
  *first = field1;
  // The kill list passes no second field, so its lines need two fields, a user and a system;
  // external program lines need three.
  if (second == nullptr) {
    if (*field2 == '\0') return false;
    *rest = field2;
    return true;
  }
  char* field3 = NextField(field2);
  // A line with fewer than three fields is dropped by its parser.
  if (*field3 == '\0') return false;
  *second = field2;
  *rest = field3;
  return true;
}

}  // namespace

std::vector<ExternalProgram> ParseExternalPrograms(const std::string& text) {
  std::vector<ExternalProgram> table;
  for (const std::string& line : SplitLines(text)) {
    std::string name, low, high;
    if (!SplitTableLine(line, &name, &low, &high)) continue;
    ExternalProgram entry;
    // Program names longer than 8 characters are cut to their first 8.
    entry.name = name.substr(0, 8);
    entry.lowest = static_cast<uint16_t>(ReadDecimal(low.c_str()));
    entry.highest = static_cast<uint16_t>(ReadDecimal(high.c_str()));
    table.push_back(entry);
  }
  return table;
}

std::vector<KillEntry> ParseKillList(const std::string& text) {
  std::vector<KillEntry> list;
  for (const std::string& line : SplitLines(text)) {
    std::string user, system;
    if (!SplitTableLine(line, &user, nullptr, &system)) continue;
    list.push_back({static_cast<uint16_t>(ReadDecimal(user.c_str())),
                    static_cast<uint16_t>(ReadDecimal(system.c_str()))});
  }
  return list;
}

int MailsortStartup(const StartupArgs& args, const MailsortStartupHooks& hooks,
                    RunValues* run, MailsortState* state) {
  run->instance = ReadInstanceNumber();
  const int status = LoadConfiguration(args, kCouldNotRun, run);
  if (status != kContinue) return status;

  // The buffer has the configured record length and is zero-filled.
  state->user_buffer.assign(run->user_record_length, 0);

  const std::string status_path = StatusRecordName(run->data_directory);
  int handle = ReadOnlyOpen(status_path);
  if (handle < 1) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", status_path.c_str()));
    ErrorLine(Format("mailsort: %s not found", status_path.c_str()));
    return kCouldNotRun;
  }
  // Zero-filling first means a short read leaves the rest of the record zero; the read's result is
  // not checked.
  state->status.fill(0);
  PlatformRead(handle, state->status.data(), kStatusRecordSize);
  CloseFile(handle);

  // Either variable being set counts, whatever its value.
  state->multi_instance =
      GetEnvironment("VARN_NODE").has_value() || GetEnvironment("VARN_INSTANCE").has_value();

  if (hooks.build_handshake_argument) hooks.build_handshake_argument(*run, state);

  const std::string subs_path = SubBoardsName(run->data_directory);
  handle = ReadOnlyOpen(subs_path);
  if (handle < 1) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", subs_path.c_str()));
    ErrorLine(Format("mailsort: %s not found", subs_path.c_str()));
    return kCouldNotRun;
  }
  const int64_t length = PlatformLength(handle);
  // Only whole records are counted; a partial record at the end of the file is ignored.
  state->subboard_count = length > 0 ? static_cast<uint32_t>(length / kSubBoardRecordSize) : 0;
  // One byte past the records is kept, so the buffer is never empty, even when the file is.
  state->subboards.assign(state->subboard_count * kSubBoardRecordSize + 1, 0);
  PlatformRead(handle, state->subboards.data(), state->subboard_count * kSubBoardRecordSize);
  CloseFile(handle);

  if (hooks.load_sub_tables) hooks.load_sub_tables(*run, state);

  // The table is cleared first so that a missing file leaves it empty instead of holding earlier
  // entries.
  state->external_programs.clear();
  if (const auto text = LoadTableFile(ExternalProgramListName(run->network_directory))) {
    state->external_programs = ParseExternalPrograms(*text);
  }
  state->kill_list.clear();
  if (const auto text = LoadTableFile(KillListName(run->network_directory))) {
    state->kill_list = ParseKillList(*text);
  }
  return kContinue;
}
