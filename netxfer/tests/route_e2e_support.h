// A board for netxfer's end-to-end tests: this system 1 calls 2 and 3 (3
// with ';' in its callout list, so its mail waits in Z3.NET); 4 and 6 lie
// behind 2, 5 behind 3; 7 is listed without any connection. The routing
// database comes from a run of the real meshcalc.
#ifndef NETMAIL_NETXFER_TESTS_ROUTE_E2E_SUPPORT_H_
#define NETMAIL_NETXFER_TESTS_ROUTE_E2E_SUPPORT_H_

#include <string>
#include <vector>

#include "common/testing/installation.h"

namespace netxfer_e2e {

using testing_support::Installation;
using testing_support::PacketMessage;
using testing_support::ProgramResult;

class RoutedBoard {
 public:
  RoutedBoard();
  Installation inst;
  std::string dir;  // the network directory
  std::string meshcalc_output;
  bool meshcalc_ok = false;

  std::string Path(const std::string& name) const { return dir + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  // The messages of a packet of the network directory; well_formed tells
  // whether it ends on a message boundary (an absent packet is empty).
  std::vector<PacketMessage> Messages(const std::string& name, bool* well_formed = nullptr) const;
  ProgramResult Route() const;
  // Names in the network directory matching pattern.
  std::vector<std::string> Files(const std::string& pattern) const;
};

// An e-mail from #from_user @from_system to to_system (0 with a list),
// numbered by its timestamp.
PacketMessage Mail(uint16_t to_system, uint16_t from_system, uint32_t number,
                   const std::vector<uint16_t>& list = {});

}  // namespace netxfer_e2e

#endif  // NETMAIL_NETXFER_TESTS_ROUTE_E2E_SUPPORT_H_
