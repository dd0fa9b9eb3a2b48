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

// One entry of a connection table built by SetConnections.
struct ConnectLinks {
  uint16_t system = 0;
  std::vector<std::pair<uint16_t, float>> links;
};

inline ConnectLinks Connect(uint16_t system, std::vector<std::pair<uint16_t, float>> links) {
  return ConnectLinks{system, std::move(links)};
}

// Replaces the model's connection table with entries, in this order.
inline void SetConnections(NetworkModel* model, const std::vector<ConnectLinks>& entries) {
  size_t total = 0;
  for (const ConnectLinks& e : entries) total += e.links.size();
  model->connect_table.clear();
  model->connect_neighbors.clear();
  model->connect_costs.clear();
  model->connect_neighbors.reserve(total);
  model->connect_costs.reserve(total);
  for (const ConnectLinks& e : entries) {
    const size_t first = model->connect_neighbors.size();
    for (const auto& [to, cost] : e.links) {
      model->connect_neighbors.push_back(to);
      model->connect_costs.push_back(cost);
    }
    ConnectEntry entry;
    entry.system = e.system;
    entry.neighbors = std::span<uint16_t>(model->connect_neighbors.data() + first, e.links.size());
    entry.costs = std::span<float>(model->connect_costs.data() + first, e.links.size());
    model->connect_table.push_back(entry);
  }
  InvalidateLookups(model);
}

// A part list slot holding entries in order, each a system followed by the
// systems it lists.
inline PartListSlot Slot(const std::vector<std::vector<uint16_t>>& entries) {
  PartListSlot slot;
  for (const auto& numbers : entries) {
    slot.entries.push_back(static_cast<uint32_t>(slot.words.size()));
    slot.words.push_back(static_cast<uint16_t>(numbers.size() + 1));
    slot.words.insert(slot.words.end(), numbers.begin(), numbers.end());
  }
  return slot;
}

inline CalloutEntry Callout(uint16_t system, uint16_t flags = 0) {
  CalloutEntry c;
  c.system = system;
  c.flags = flags;
  return c;
}

}  // namespace model_testing

#endif  // NETMAIL_MESHCALC_MODEL_MODEL_TEST_SUPPORT_H_
