/*
 * Builds a scratch installation whose network directory holds a seven-system net, then runs the
 * real meshcalc over it so that BBSDATA.NET exists before any test starts. Every file helper joins
 * a bare name onto `dir`, and `Route` runs the netxfer binary with the installation's config.
 * `Mail` builds the test messages. Their body depends only on the number, so a test can rebuild
 * the expected body from the timestamp alone.
 */
#include "netxfer/tests/route_e2e_support.h"

#include "common/log_console.h"
#include "common/platform_files.h"

namespace netxfer_e2e {

// `dir` can be set from `inst` here only because `inst` is declared before `dir` in the class, so
// it is constructed first.
RoutedBoard::RoutedBoard() : dir(inst.NetDir(0)) {
  Write("BBSLIST.NET", "@1 #2400\r\n@2 #2400\r\n@3 #2400\r\n@4 #2400\r\n@5 #2400\r\n"
                       "@6 #2400\r\n@7 #2400\r\n");
  Write("CONNECT.NET", "@1 2=1 3=1\r\n@2 1=1 4=1 6=1\r\n@3 1=1 5=1\r\n@4 2=1\r\n@5 3=1\r\n"
                       "@6 2=1\r\n");
  Write("CALLOUT.NET", "@2\r\n@3 ;\r\n");
  const ProgramResult result =
      testing_support::RunBinary("meshcalc", {"D", "!" + inst.config_path}, inst.root);
  meshcalc_output = result.output;
  // Both conditions are needed: a zero exit that left no BBSDATA.NET still counts as a failed
  // setup. Test fixtures assert on this flag and print `meshcalc_output`.
  meshcalc_ok = result.status == 0 && Has("BBSDATA.NET");
}

void RoutedBoard::Write(const std::string& name, const std::string& bytes) const {
  testing_support::WriteWholeFile(dir + name, bytes);
}

std::string RoutedBoard::Read(const std::string& name) const {
  // An absent file reads as an empty string, so `Messages` on a missing packet yields no messages
  // instead of failing.
  return Has(name) ? testing_support::ReadWholeFile(dir + name) : "";
}

bool RoutedBoard::Has(const std::string& name) const { return PlatformFileExists(dir + name); }

std::vector<PacketMessage> RoutedBoard::Messages(const std::string& name,
                                                 bool* well_formed) const {
  return testing_support::ParsePacket(Read(name), well_formed);
}

ProgramResult RoutedBoard::Route() const {
  return testing_support::RunBinary("netxfer", {"!" + inst.config_path, "route"}, inst.root);
}

std::vector<std::string> RoutedBoard::Files(const std::string& pattern) const {
  return PlatformFindFiles(dir, pattern);
}

PacketMessage Mail(uint16_t to_system, uint16_t from_system, uint32_t number,
                   const std::vector<uint16_t>& list) {
  PacketMessage m = testing_support::MakeMessage(
      2, 0, Format("Title %u", number) + std::string(1, '\0') + "Sender\r\nDate\r\nText\r\n", 3,
      from_system, 5);
  // A message with a list is addressed to system 0, and `list_count` mirrors the list length, cut
  // to 16 bits.
  m.header.to_system = list.empty() ? to_system : 0;
  m.header.timestamp = number;
  m.list = list;
  m.header.list_count = static_cast<uint16_t>(list.size());
  return m;
}

}  // namespace netxfer_e2e
