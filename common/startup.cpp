/*
 * Common start-up of both programs: it screens and parses command-line arguments, loads the
 * configuration image and network table into RunValues, and reads the instance number from the
 * environment. LoadConfiguration must run before anything reads the directories or network values
 * of the run. It ends by setting the log directory and marking the run configured, and from then
 * on RecordRunInLedger writes a line.
 */
#include "common/startup.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/whole_records.h"
#include "common/user_record_layout.h"


// Parses into a throwaway StartupArgs, so recognizing an argument and parsing it always agree.
bool IsCommonArgument(const std::string& argument) {
  StartupArgs ignored;
  return ParseCommonArgument(argument, &ignored);
}

int ScreenArguments(const char* program, int argc, const char* const* argv,
                    bool (*known)(const std::string& argument)) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (known(argument)) continue;
    // rfind at position 0 tests whether the argument begins with "--". Such an argument stops the
    // run before anything is done, while any other unknown argument only draws a warning.
    if (argument.rfind("--", 0) == 0) {
      ErrorLine(Format("%s: unknown argument '%s'; nothing was done", program, argument.c_str()));
      return kCouldNotRun;
    }
    ErrorLine(Format("%s: argument '%s' ignored", program, argument.c_str()));
  }
  return kContinue;
}

bool ParseCommonArgument(const std::string& argument, StartupArgs* args) {
  // A dot followed by a digit selects a network, e.g. ".2" sets network_argument to 2; a lone "."
  // or ".x" is not taken.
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
  const int handle = ReadOnlyOpen(args.config_path);
  // A handle below 1 counts as not found. Both the console text and the standard-error line are
  // written, and the caller's chosen status is returned.
  if (handle < 1) {
    ConsoleWrite(Format("CONFIGURATION FILE '%s' NOT FOUND.\n", args.config_path.c_str()));
    ErrorLine(Format("%s: configuration file %s not found",
                     CurrentProgram() == ProgramKind::kMeshcalc ? "meshcalc" : "mailsort",
                     args.config_path.c_str()));
    return missing_config_status;
  }
  // Clears the image first, so bytes a short read leaves unfilled read as zero instead of old
  // contents, and the settings below take zero as the default.
  run->config.image.fill(0);
  PlatformRead(handle, run->config.image.data(), kConfigImageSize);
  CloseFile(handle);
  run->data_directory = ConfigDataDirectory(run->config);

  run->networks.clear();
  const std::vector<uint8_t> records =
      ReadWholeRecords(NetworksTableName(run->data_directory), kNetworkRecordSize);
  // Records are read whole at kNetworkRecordSize each and decoded in file order; SelectNetwork
  // chooses among their indexes.
  for (size_t at = 0; at < records.size(); at += kNetworkRecordSize) {
    run->networks.push_back(DecodeNetworkRecord(&records[at]));
  }
  // With no network table, or an empty one, the run still gets one network built from the
  // configuration.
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
  // A stored 0 means the setting is unset: a zero at 5313 keeps kDefaultUserRecordLength, and any
  // other value replaces it.
  const auto setting_or = [image](size_t offset, uint16_t default_value) {
    return GetU16(image + offset) ? GetU16(image + offset) : default_value;
  };
  run->user_record_length = setting_or(5313, kDefaultUserRecordLength);
  run->waiting_mail_offset = setting_or(5315, kDefaultWaitingMailOffset);
  run->user_status_offset = setting_or(5317, kDefaultUserStatusOffset);
  // The notice flags are kept exactly as stored, zero included.
  run->notice_flags_setting = GetU16(image + 5621);
  run->dry_run = args.dry_run;
  // This is set after every value is derived; from here the log directory is known and the run
  // will end with a ledger line.
  SetLogDirectory(run->log_directory);
  run->configured = true;
  return kContinue;
}

int ReadInstanceNumber() {
  const auto value = GetEnvironment("VARN_INSTANCE");
  // Without VARN_INSTANCE the instance is 1.
  if (!value) return 1;
  // The value is narrowed to int16_t before the range check. Anything outside 1 to 999, including
  // 0 and negative values, gives 1; e.g. "1000" gives 1.
  const int n = static_cast<int16_t>(ReadDecimal(value->c_str()));
  return n < 1 || n > 999 ? 1 : n;
}
