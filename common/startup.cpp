#include "common/startup.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"

namespace {

// Splits text into lines at runs of CR and LF; empty pieces are dropped.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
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
  buffer.push_back('\0');
  char* p = buffer.data();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* field1 = p;
  char* field2 = NextField(field1);
  *first = field1;
  if (second == nullptr) {
    if (*field2 == '\0') return false;
    *rest = field2;
    return true;
  }
  char* field3 = NextField(field2);
  if (*field3 == '\0') return false;
  *second = field2;
  *rest = field3;
  return true;
}

}  // namespace

bool ParseCommonArgument(const std::string& argument, StartupArgs* args) {
  if (argument.size() >= 2 && argument[0] == '.' && argument[1] >= '0' &&
      argument[1] <= '9') {
    args->network_argument = static_cast<int16_t>(ReadDecimal(argument.c_str() + 1));
    return true;
  }
  if (!argument.empty() && argument[0] == '!') {
    args->config_path = argument.substr(1);
    return true;
  }
  return false;
}

int LoadConfiguration(const StartupArgs& args, int missing_config_status,
                      RunValues* run) {
  int handle = ReadOnlyOpen(args.config_path);
  if (handle < 1) {
    ConsoleWrite(Format("CONFIGURATION FILE '%s' NOT FOUND.\n", args.config_path.c_str()));
    return missing_config_status;
  }
  run->config.image.fill(0);
  PlatformRead(handle, run->config.image.data(), kConfigImageSize);
  CloseFile(handle);
  run->data_directory = ConfigDataDirectory(run->config);

  run->networks.clear();
  handle = ReadOnlyOpen(run->data_directory + "NETWORKS.DAT");
  if (handle >= 1) {
    const int64_t length = PlatformLength(handle);
    const size_t count = length > 0 ? static_cast<size_t>(length) / kNetworkRecordSize : 0;
    std::vector<uint8_t> bytes(count * kNetworkRecordSize);
    const int64_t got = bytes.empty() ? 0 : PlatformRead(handle, bytes.data(), bytes.size());
    CloseFile(handle);
    const size_t whole = got > 0 ? static_cast<size_t>(got) / kNetworkRecordSize : 0;
    for (size_t i = 0; i < whole; ++i) {
      run->networks.push_back(DecodeNetworkRecord(&bytes[i * kNetworkRecordSize]));
    }
  }
  if (run->networks.empty()) run->networks.push_back(BuiltInNetworkRecord(run->config));

  run->network_index =
      SelectNetwork(args.network_argument, static_cast<int>(run->networks.size()));
  const NetworkRecord& net = run->networks[run->network_index];
  run->network_name = net.net_name;
  run->network_directory = net.net_directory;
  run->this_system = net.net_system;
  run->network_type = net.net_type;
  run->text_directory = ConfigTextDirectory(run->config);
  run->log_directory = ConfigLogDirectory(run->config);
  run->sysop_name = ConfigSysopName(run->config);
  const uint8_t* image = run->config.image.data();
  run->user_record_length = GetU16(image + 5313) ? GetU16(image + 5313) : 700;
  run->waiting_mail_offset = GetU16(image + 5315) ? GetU16(image + 5315) : 423;
  run->user_status_offset = GetU16(image + 5317) ? GetU16(image + 5317) : 385;
  run->notice_flags_setting = GetU16(image + 5621);
  SetLogDirectory(run->log_directory);
  return kContinue;
}

int ReadInstanceNumber() {
  const auto value = GetEnvironment("VARN_INSTANCE");
  if (!value) return 1;
  const int n = static_cast<int16_t>(ReadDecimal(value->c_str()));
  return n < 1 || n > 999 ? 1 : n;
}

std::vector<ExternalProgram> ParseExternalPrograms(const std::string& text) {
  std::vector<ExternalProgram> table;
  for (const std::string& line : SplitLines(text)) {
    std::string name, low, high;
    if (!SplitTableLine(line, &name, &low, &high)) continue;
    ExternalProgram entry;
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
                    RunValues* run) {
  run->instance = ReadInstanceNumber();
  const int status = LoadConfiguration(args, 0, run);
  if (status != kContinue) return status;

  run->user_buffer.assign(run->user_record_length, 0);

  const std::string status_path = run->data_directory + "STATUS.DAT";
  int handle = ReadOnlyOpen(status_path);
  if (handle < 1) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", status_path.c_str()));
    return 0;
  }
  run->status.fill(0);
  PlatformRead(handle, run->status.data(), kStatusRecordSize);
  CloseFile(handle);

  run->multi_instance =
      GetEnvironment("VARN_NODE").has_value() || GetEnvironment("VARN_INSTANCE").has_value();

  if (hooks.build_handshake_argument) hooks.build_handshake_argument(run);

  const std::string subs_path = run->data_directory + "SUBS.DAT";
  handle = ReadOnlyOpen(subs_path);
  if (handle < 1) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", subs_path.c_str()));
    return 0;
  }
  const int64_t length = PlatformLength(handle);
  run->subboard_count = length > 0 ? static_cast<uint32_t>(length / kSubBoardRecordSize) : 0;
  run->subboards.assign(run->subboard_count * kSubBoardRecordSize + 1, 0);
  PlatformRead(handle, run->subboards.data(), run->subboard_count * kSubBoardRecordSize);
  CloseFile(handle);

  if (hooks.load_sub_tables) hooks.load_sub_tables(run);

  run->external_programs.clear();
  if (const auto text = LoadTextFile(run->network_directory + "EPROGS.NET")) {
    run->external_programs = ParseExternalPrograms(*text);
  }
  run->kill_list.clear();
  if (const auto text = LoadTextFile(run->network_directory + "KILL.NET")) {
    run->kill_list = ParseKillList(*text);
  }
  return kContinue;
}
