// The values one run works with, fixed at start-up and read by everything
// after it. One record per process, reached through CurrentRun().
#ifndef NETMAIL_COMMON_RUN_VALUES_H_
#define NETMAIL_COMMON_RUN_VALUES_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/install_config.h"

inline constexpr size_t kStatusRecordSize = 151;
inline constexpr size_t kSubBoardRecordSize = 63;

// One line of EPROGS.NET: a program that takes main type 27 messages whose
// minor_type lies in lowest..highest. Its table position i names TEMPi.NET.
struct ExternalProgram {
  std::string name;  // at most 8 characters
  bool pending = false;
  uint16_t lowest = 0;
  uint16_t highest = 0;
};

// One line of KILL.NET: messages from this user at this system are dropped.
struct KillEntry {
  uint16_t user = 0;
  uint16_t system = 0;
};

struct RunValues {
  InstallConfig config;
  std::vector<NetworkRecord> networks;

  int network_index = 0;
  std::string network_name;
  std::string network_directory;
  uint16_t this_system = 0;
  uint8_t network_type = 0;

  std::string text_directory;
  std::string log_directory;
  std::string data_directory;
  std::string sysop_name;

  uint16_t user_record_length = 700;
  uint16_t waiting_mail_offset = 423;
  uint16_t user_status_offset = 385;
  uint16_t notice_flags_setting = 0;  // CONFIG.DAT 5621 as stored

  // mailsort only.
  int instance = 1;
  bool multi_instance = false;
  std::vector<uint8_t> user_buffer;
  std::array<uint8_t, kStatusRecordSize> status{};
  std::vector<uint8_t> subboards;  // SUBS.DAT as read, 63 bytes a sub
  uint32_t subboard_count = 0;
  std::vector<ExternalProgram> external_programs;
  std::vector<KillEntry> kill_list;
  std::string handshake_argument;  // passed to method-1 decoders
};

RunValues& CurrentRun();

#endif  // NETMAIL_COMMON_RUN_VALUES_H_
