// The installation's configuration (CONFIG.DAT), the network table
// (NETWORKS.DAT) and the values a run derives from them.
//
// CONFIG.DAT: the first 5660 bytes are kept as read. Fields used:
//   42   81 bytes  message-text directory (NUL-terminated, trailing separator)
//   123  81 bytes  log directory (NETDAT0.LOG)
//   204  text      data directory (NETWORKS.DAT, STATUS.DAT, user files, ...)
//   836  text      name of user 1, the sysop
//   954  u16       this system's number, for the built-in network record
//   5313 u16       user record length (0: 700)
//   5315 u16       offset of the waiting-mail byte (0: 423)
//   5317 u16       offset of the user status byte (0: 385)
//   5621 u16       offset of the notice flag word (0: not configured)
//
// NETWORKS.DAT: 100-byte records, count = file length / 100:
//   0   u8        net_type
//   1   16 bytes  net_name (NUL-terminated)
//   17  69 bytes  net_directory (NUL-terminated, trailing separator)
//   86  u16       net_system, this system's number in that network
//   88  12 bytes  not used here
#ifndef NETMAIL_COMMON_INSTALL_CONFIG_H_
#define NETMAIL_COMMON_INSTALL_CONFIG_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kConfigImageSize = 5660;
inline constexpr size_t kNetworkRecordSize = 100;

struct InstallConfig {
  std::array<uint8_t, kConfigImageSize> image{};
};

std::string ConfigTextDirectory(const InstallConfig& config);
std::string ConfigLogDirectory(const InstallConfig& config);
std::string ConfigDataDirectory(const InstallConfig& config);
std::string ConfigSysopName(const InstallConfig& config);
uint16_t ConfigSystemNumber(const InstallConfig& config);

struct NetworkRecord {
  uint8_t net_type = 0;
  std::string net_name;
  std::string net_directory;
  uint16_t net_system = 0;
  std::array<uint8_t, kNetworkRecordSize> raw{};  // the record as stored
};

NetworkRecord DecodeNetworkRecord(const uint8_t* bytes);
// Encodes the four used fields over raw; texts are cut to their widths.
void EncodeNetworkRecord(const NetworkRecord& record, uint8_t* bytes);

// The record used when NETWORKS.DAT is missing or holds no whole record.
NetworkRecord BuiltInNetworkRecord(const InstallConfig& config);

// Picks the network index: the argument when it lies in 0..count-1;
// otherwise VARN_NET when set (in range, else 0); otherwise the number in
// VARN_NET.DAT of the current directory (in range, else 0); otherwise 0.
int SelectNetwork(int argument, int count);

#endif  // NETMAIL_COMMON_INSTALL_CONFIG_H_
