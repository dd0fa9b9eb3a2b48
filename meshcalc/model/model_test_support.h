// Helpers for the network model's tests: a scratch network directory and a
// small in-memory model builder.
#ifndef NETMAIL_MESHCALC_MODEL_MODEL_TEST_SUPPORT_H_
#define NETMAIL_MESHCALC_MODEL_MODEL_TEST_SUPPORT_H_

#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"
#include "meshcalc/model/network_model.h"

namespace model_testing {

// A fresh directory removed at the end of the test; progress lines off.
struct ScratchNetwork {
  ScratchNetwork() : dir(PlatformMakeTempDirectory()) { SetQuiet(true); }
  ~ScratchNetwork() { PlatformRemoveTree(dir); }
  void Write(const std::string& name, const std::string& text) const {
    testing_support::WriteWholeFile(dir + name, text);
  }
  std::string Read(const std::string& name) const {
    return testing_support::ReadWholeFile(dir + name);
  }
  bool Exists(const std::string& name) const { return PlatformFileExists(dir + name); }
  std::string dir;
};

inline NodeRecord Node(uint16_t system, uint16_t speed = 2400, uint16_t flags = 0,
                       uint8_t group = 0) {
  NodeRecord r;
  r.system = system;
  r.speed = speed;
  r.flags = flags;
  r.group = group;
  r.route = kNoRoute;
  r.hops = kUnreachedHops;
  r.cost = kUnreachedCost;
  return r;
}

inline ConnectEntry Connect(uint16_t system, std::vector<std::pair<uint16_t, float>> links) {
  ConnectEntry e;
  e.system = system;
  for (const auto& [to, cost] : links) {
    e.neighbors.push_back(to);
    e.costs.push_back(cost);
  }
  return e;
}

inline CalloutEntry Callout(uint16_t system, uint16_t flags = 0) {
  CalloutEntry c;
  c.system = system;
  c.flags = flags;
  return c;
}

}  // namespace model_testing

#endif  // NETMAIL_MESHCALC_MODEL_MODEL_TEST_SUPPORT_H_
