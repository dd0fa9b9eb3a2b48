// A complete board installation in a temporary directory, for tests: the
// configuration, network table, status record, user files, sub table and
// network directories, plus packet building and parsing and a runner for the
// real program binaries.
#ifndef NETMAIL_COMMON_TESTING_INSTALLATION_H_
#define NETMAIL_COMMON_TESTING_INSTALLATION_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/install_config.h"
#include "common/net_message.h"
#include "common/run_values.h"

namespace testing_support {

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// The same in writes of at most piece bytes, as the board's programs write
// their files (a file written in one large write sits in the page cache in
// large folios, which makes every later small write into it slower).
void WriteFileInPieces(const std::string& path, const std::string& bytes, size_t piece = 61440);
bool PathExists(const std::string& path);

// One message of a packet file.
struct PacketMessage {
  NetMessageHeader header;
  std::vector<uint16_t> list;
  std::string body;
};

// A message with list_count and length set from list and body.
PacketMessage MakeMessage(uint16_t main_type, uint16_t minor_type,
                          const std::string& body, uint16_t to_user = 1,
                          uint16_t from_system = 2, uint16_t from_user = 1);

// Encodes messages back to back; list_count and length are taken from the
// headers as given.
std::string BuildPacket(const std::vector<PacketMessage>& messages);

// Walks a packet. well_formed (optional) is set when the walk ends exactly
// at the end of the bytes; a message cut short is not returned.
std::vector<PacketMessage> ParsePacket(const std::string& bytes,
                                       bool* well_formed = nullptr);

// The directory layout:
//   root/CONFIG.DAT, root/data/, root/text/, root/log/, root/net<i>/
class Installation {
 public:
  // Creates the directories and writes every file with defaults: networks
  // "NET<i>" with this system 1, STATUS.DAT of version 35, USER.LST and
  // NAMES.LST for users 1..user_count, SUBS.DAT with sub_count subs.
  // With a root directory given (ending in '/'), the installation is built
  // there and kept; otherwise it lives in a fresh temporary directory that is
  // removed with the object.
  explicit Installation(int network_count = 1, int user_count = 5,
                        int sub_count = 2, const std::string& at_root = "");
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  std::string root;
  std::string config_path;
  std::string data_dir;
  std::string text_dir;
  std::string log_dir;
  std::string NetDir(int index) const;

  InstallConfig config;
  std::vector<NetworkRecord> networks;
  std::array<uint8_t, kStatusRecordSize> status{};
  uint16_t user_record_length = 700;
  std::vector<std::pair<std::string, uint16_t>> names;  // NAMES.LST entries

  void WriteConfig() const;
  void WriteNetworks() const;
  void WriteStatus() const;
  // USER.LST with records 0..count-1 of user_record_length bytes, zeroed.
  void WriteUsers(int count) const;
  // NAMES.LST from names (sorted by the caller) and user_count in STATUS.DAT.
  void WriteNames();
  // SUBS.DAT with count 63-byte records named "SUB<n>".
  void WriteSubs(int count) const;

  std::string LogText() const;  // NETDAT0.LOG, "" when missing
  std::string Path(const std::string& relative) const { return root + relative; }

 private:
  bool keep_ = false;
};

struct ProgramResult {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs build/bin/<program> with args in working directory cwd (root when
// empty). env entries "NAME=value" are set; VARN_NET, VARN_INSTANCE and
// VARN_NODE are removed unless env sets them.
ProgramResult RunBinary(const std::string& program,
                        const std::vector<std::string>& args,
                        const std::string& cwd,
                        const std::vector<std::string>& env = {});

// Path of a built program.
std::string BinaryPath(const std::string& program);

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_INSTALLATION_H_
