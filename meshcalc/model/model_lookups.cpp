/*
 * Answers lookups by system number from lazy tables of 65536 slots, each built on the first query
 * while its valid flag is false. The node index holds each number's search result over node_keys
 * and the link class of its first record. The connect and callout indexes hold the last table
 * position of each system. The valid flags are set here and never cleared here.
 */
#include "meshcalc/model/model_lookups.h"

#include <algorithm>

namespace {

constexpr size_t kSystemNumbers = 65536;

void BuildNodeIndex(NetworkModel* model) {
  LookupIndex& index = model->index;
  // When the arrays already have full size, only the slots written by the last build are reset,
  // rather than all 65536.
  if (index.search_result.size() == kSystemNumbers && index.link_class.size() == kSystemNumbers) {
    for (const uint16_t system : index.nodes_written) {
      index.search_result[system] = -1;
      index.link_class[system] = 0;
    }
  } else {
    index.search_result.assign(kSystemNumbers, -1);
    index.link_class.assign(kSystemNumbers, 0);
  }
  index.nodes_written.clear();
  index.first_nodes_valid = false;
  const int32_t count = NodeCount(*model);
  // Backwards, so that the first record of each number is written last.
  for (int32_t i = count - 1; i >= 0; --i) {
    const NodeRecord& r = model->node_table[i];
    // Walking backwards, the first record of a repeated number is written last, so its class is
    // the one that stays.
    index.link_class[r.system] = LinkClassOf(r);
    // Records this slot so that the next build resets it.
    index.nodes_written.push_back(r.system);
  }
  // The search result per key is the binary search's own answer. In
  // ascending keys the search finds a key that occurs once where it
  // stands; it is run only for keys that occur more than once, where its
  // path decides which one it meets, and for every key of keys out of
  // order.
  const size_t keys = std::min(model->node_keys.size(), static_cast<size_t>(count));
  const std::vector<uint32_t>& k = model->node_keys;
  const bool ascending = std::is_sorted(k.begin(), k.begin() + static_cast<ptrdiff_t>(keys));
  for (size_t i = 0; i < keys; ++i) {
    const uint32_t key = k[i];
    // Keys of 65536 and above have no slot, and a slot already filled means a repeated key was
    // answered at its first occurrence.
    if (key >= kSystemNumbers || index.search_result[key] != -1) continue;
    // A key is single when neither neighbour equals it.
    const bool single = (i == 0 || k[i - 1] != key) && (i + 1 == keys || k[i + 1] != key);
    index.search_result[key] = ascending && single
                                   ? static_cast<int32_t>(i)
                                   : BinarySearchNodeKeys(*model, static_cast<uint16_t>(key));
    index.nodes_written.push_back(static_cast<uint16_t>(key));
  }
  index.nodes_valid = true;
}

void BuildConnectIndex(NetworkModel* model) {
  LookupIndex& index = model->index;
  index.last_connect.assign(kSystemNumbers, -1);
  index.first_connect_key = -1;
  const int32_t count = static_cast<int32_t>(model->connect_table.size());
  // Later entries overwrite earlier ones, so each slot holds the last entry of its system.
  for (int32_t i = 0; i < count; ++i) index.last_connect[model->connect_table[i].system] = i;
  index.connect_valid = true;
}

void BuildCalloutIndex(NetworkModel* model) {
  LookupIndex& index = model->index;
  index.last_callout.assign(kSystemNumbers, -1);
  const int32_t count = static_cast<int32_t>(model->callout_table.size());
  for (int32_t i = 0; i < count; ++i) index.last_callout[model->callout_table[i].system] = i;
  index.callout_valid = true;
}

}  // namespace

int32_t BinarySearchNodeKeys(const NetworkModel& model, uint16_t system) {
  const int32_t count = std::min(NodeCount(model), static_cast<int32_t>(model.node_keys.size()));
  if (count <= 0) return -1;
  const uint32_t wanted = system;
  // lo and hi close in on mid until the midpoint stops moving. For keys {3,5,8} and wanted 4: mid
  // 1 (key 5) gives hi 1, mid 0 (key 3) gives lo 0, next is 0, so the result is -1.
  int32_t lo = 0;
  int32_t hi = count;
  int32_t mid = (lo + hi) / 2;
  for (;;) {
    if (model.node_keys[mid] == wanted) return mid;
    if (wanted > model.node_keys[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
    const int32_t next = (lo + hi) / 2;
    if (next == mid) return -1;
    mid = next;
  }
}

int32_t FindNodeIndex(NetworkModel* model, uint16_t system) {
  if (!model->index.nodes_valid) BuildNodeIndex(model);
  return model->index.search_result[system];
}

NodeRecord* FindRoutedNode(NetworkModel* model, uint16_t system) {
  const int32_t i = FindNodeIndex(model, system);
  // Returns null both for a number with no record and for a record whose route is kNoRoute.
  if (i < 0 || model->node_table[i].route == kNoRoute) return nullptr;
  return &model->node_table[i];
}

int32_t FindFirstNodeRecord(NetworkModel* model, uint16_t system) {
  if (!model->index.nodes_valid) BuildNodeIndex(model);
  LookupIndex& index = model->index;
  if (!index.first_nodes_valid) {
    index.first_node.assign(kSystemNumbers, -1);
    // Built backwards, so each slot ends at the first record of its number. This can differ from
    // the binary-search answer when a number repeats.
    for (int32_t i = NodeCount(*model) - 1; i >= 0; --i) index.first_node[model->node_table[i].system] = i;
    index.first_nodes_valid = true;
  }
  return index.first_node[system];
}

uint32_t LinkClassOf(const NodeRecord& r) {
  constexpr uint16_t kClassFlags = kFlagBar | kFlagBang | kFlagGreater | kFlagLess | kFlagSlash;
  // kLinkKnown marks a known system, the class flags sit in the upper 16 bits and the speed in the
  // lower 16. A number with no record keeps class 0.
  return kLinkKnown | static_cast<uint32_t>(r.flags & kClassFlags) << 16 | r.speed;
}

uint16_t LinkSpeed(NetworkModel* model, uint16_t a, uint16_t b) {
  if (!model->index.nodes_valid) BuildNodeIndex(model);
  return LinkSpeedOfClasses(model->index.link_class[a], model->index.link_class[b]);
}

const std::vector<uint32_t>& LinkClasses(NetworkModel* model) {
  if (!model->index.nodes_valid) BuildNodeIndex(model);
  return model->index.link_class;
}

int32_t FindConnectIndex(NetworkModel* model, uint16_t system) {
  if (!model->index.connect_valid) BuildConnectIndex(model);
  return model->index.last_connect[system];
}

int32_t FindFirstConnectIndex(NetworkModel* model, uint16_t system) {
  if (!model->index.connect_valid) BuildConnectIndex(model);
  // Asked for this system's entry, again and again: the answer for the
  // last number asked is kept.
  LookupIndex& index = model->index;
  // first_connect_key is set to -1 whenever the index is built.
  if (index.first_connect_key != system) {
    int32_t found = index.last_connect[system];
    // Scans only the entries before the last one. found stays at the last entry when no earlier
    // one matches, and at -1 when the system has no entry, because then the loop does not run.
    for (int32_t i = 0; i < found; ++i) {
      if (model->connect_table[i].system == system) {
        found = i;
        break;
      }
    }
    index.first_connect_key = system;
    index.first_connect_found = found;
  }
  return index.first_connect_found;
}

int32_t FindCalloutIndex(NetworkModel* model, uint16_t system) {
  if (!model->index.callout_valid) BuildCalloutIndex(model);
  return model->index.last_callout[system];
}

// Counts the records whose route is not kNoRoute; repeated numbers count once per record.
int32_t CountRoutedNodes(const NetworkModel& model) {
  int32_t routed = 0;
  for (const NodeRecord& r : model.node_table) {
    if (r.route != kNoRoute) ++routed;
  }
  return routed;
}
