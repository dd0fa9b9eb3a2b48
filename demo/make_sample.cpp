// Builds the sample installation of the demo in the directory given as the
// only argument: the board's binary files (which hold absolute paths, so they
// are made where the installation lives) and an inbound packet LOCAL.NET.
// The text lists of the network are copied beside it by the demo script.
#include <cstdio>
#include <string>

#include "common/file_names.h"
#include "common/testing/installation.h"

using testing_support::Installation;
using testing_support::MakeMessage;
using testing_support::PacketMessage;

namespace {

std::string Mail(const std::string& title, const std::string& sender, const std::string& text) {
  return title + std::string(1, '\0') + sender + "\r\n" + "Sunday, December 13, 2026 9:15 am\r\n" +
         text + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample <directory>/\n");
    return 2;
  }
  std::string root = argv[1];
  if (root.back() != '/') root += '/';
  Installation inst(1, 0, 2, root);
  inst.networks[0].net_name = "DEMONET";
  inst.networks[0].net_system = 1;
  inst.WriteNetworks();
  inst.names = {{"ALICE", 2}, {"BOB", 3}, {"SYSOP", 1}};
  inst.WriteUsers(4);
  inst.WriteNames();

  std::vector<PacketMessage> messages;
  messages.push_back(MakeMessage(2, 0, Mail("Hello Alice", "CAROL #4 @20", "Lunch on Friday?"), 2, 20, 4));
  messages.push_back(MakeMessage(
      7, 0, "BOB" + std::string(1, '\0') + Mail("Meeting", "DAVE #9 @30", "See you at noon."), 0, 30, 9));
  messages.push_back(MakeMessage(2, 0, Mail("Lost", "EVE #5 @40", "Anyone there?"), 40, 40, 5));
  messages.push_back(MakeMessage(15, 0, "Your file request is ready", 3, 20, 4));
  testing_support::WriteWholeFile(InboundPacketName(inst.NetDir(0)), testing_support::BuildPacket(messages));
  std::printf("%s\n", inst.NetDir(0).c_str());
  return 0;
}
