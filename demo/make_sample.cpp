// Builds the sample board of the demo in the directory given as the only
// argument: the board's binary files (which hold absolute paths, so they are
// made where the installation lives), its users and subs, and the sub tables
// of its two networks. The network lists and the inbound packet come from
// the demo's text files, copied and made by the demo script.
#include <cstdio>
#include <string>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/install_config.h"
#include "common/sub_board_layout.h"
#include "common/testing/installation.h"

using testing_support::Installation;
using testing_support::WriteWholeFile;

namespace {

// One SUBS.DAT record: name, area name (names the .SUB index and the block
// file), at most max_posts posts, texts in the block file.
std::string SubRecord(const std::string& name, const std::string& area, uint16_t max_posts) {
  uint8_t r[kSubBoardRecordSize] = {};
  name.copy(reinterpret_cast<char*>(r), 40);
  area.copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, max_posts);
  r[59] = 2;
  return std::string(reinterpret_cast<char*>(r), sizeof r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample <directory>/\n");
    return 2;
  }
  std::string root = argv[1];
  if (root.back() != '/') root += '/';
  Installation inst(2, 0, 0, root);
  inst.networks[0].net_name = "DEMONET";
  inst.networks[0].net_system = 1;
  inst.networks[1].net_name = "OTHERNET";
  inst.networks[1].net_system = 9;
  inst.WriteNetworks();
  inst.names = {{"ALICE", 2}, {"BOB", 3}, {"GRACE", 5}, {"HEIDI", 4}, {"SYSOP", 1}};
  inst.WriteUsers(6);
  inst.WriteNames();

  // "General" is hosted here on DEMONET as type 1234 (requests answered
  // automatically, listed in the subs information) and carried on OTHERNET
  // as "chat", hosted there by @7. "Retro" is hosted by @20 on DEMONET.
  WriteWholeFile(inst.data_dir + "SUBS.DAT",
                 SubRecord("General", "GENERAL", 100) + SubRecord("Retro computing", "RETRO", 100));
  WriteWholeFile(inst.data_dir + "SUBS.XTR",
                 "!0\r\n@General chat for everyone\r\n$DEMONET 1234 3\r\n$OTHERNET chat 0 7\r\n"
                 "!1\r\n@Old machines and their software\r\n$DEMONET retro 0 20\r\n");
  WriteWholeFile(inst.NetDir(0) + "N1234.NET", "1\r\n20\r\n30\r\n40\r\n");
  WriteWholeFile(inst.NetDir(0) + "sa1234.net", "Welcome to General. Be kind.\r\n");
  // Main type 6, external type 300, is kept in EXTERNAL.NET for a program
  // of the board.
  WriteWholeFile(inst.NetDir(0) + "EXT_LIST.NET", "300\r\n");
  std::printf("%s %s\n", inst.NetDir(0).c_str(), inst.NetDir(1).c_str());
  return 0;
}
