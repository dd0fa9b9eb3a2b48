// Lookups by system number over the network model, through indexes the
// model keeps (built on first use): each returns exactly the entry that the
// binary search or linear scan of the table would return.
// Lookups never fail: an unknown system gives -1, nullptr, 300 or false.
#ifndef NETMAIL_MESHCALC_MODEL_MODEL_LOOKUPS_H_
#define NETMAIL_MESHCALC_MODEL_MODEL_LOOKUPS_H_

#include <cstdint>
#include <vector>

#include "meshcalc/model/network_model.h"

// Position of a record whose key equals system, or -1. Valid only after
// SortNodeTable. With duplicate keys the binary search returns whichever
// duplicate it meets first; the indexed form returns the same one.
int32_t FindNodeIndex(NetworkModel* model, uint16_t system);

// The binary search itself over node_keys.
int32_t BinarySearchNodeKeys(const NetworkModel& model, uint16_t system);

// The record found by FindNodeIndex when it has a route, else nullptr.
NodeRecord* FindRoutedNode(NetworkModel* model, uint16_t system);

// Position of the first record (in table order) of system, or -1.
int32_t FindFirstNodeRecord(NetworkModel* model, uint16_t system);

// Effective speed used to price a link between a and b: 19200 when both
// carry '|', 9600 when both share one of '!', '>', '<', '/', otherwise the
// slower listed speed capped at 2400 (300 for speed 0 or an unknown system).
uint16_t LinkSpeed(NetworkModel* model, uint16_t a, uint16_t b);

// LinkSpeed from the link classes of the two systems' first records, for
// loops that price many links: a class packs what the rule reads of a
// record (speed and speed-class flags); 0 stands for an unknown system.
inline constexpr uint32_t kLinkKnown = 0x80000000u;
uint32_t LinkClassOf(const NodeRecord& r);
inline uint16_t LinkSpeedOfClasses(uint32_t a, uint32_t b) {
  if (!(a & b & kLinkKnown)) return 300;
  const uint32_t shared = a & b;
  if (shared & (static_cast<uint32_t>(kFlagBar) << 16)) return 19200;
  constexpr uint32_t kNine =
      static_cast<uint32_t>(kFlagBang | kFlagGreater | kFlagLess | kFlagSlash) << 16;
  if (shared & kNine) return 9600;
  const uint16_t sa = static_cast<uint16_t>(a);
  const uint16_t sb = static_cast<uint16_t>(b);
  const uint16_t slower = sa < sb ? sa : sb;
  if (slower > 2400) return 2400;
  if (slower > 0) return slower;
  return 300;
}

// The link class of every system number (index kept by the model).
const std::vector<uint32_t>& LinkClasses(NetworkModel* model);

// Position of the last / first connect_table entry of system, or -1.
int32_t FindConnectIndex(NetworkModel* model, uint16_t system);
int32_t FindFirstConnectIndex(NetworkModel* model, uint16_t system);

// Position of the last callout_table entry of system, or -1.
int32_t FindCalloutIndex(NetworkModel* model, uint16_t system);

// Enumeration of the systems listed for key in part_lists, slot by slot,
// entry by entry. Each call returns the next system, or -1 when there are
// no more. FirstListed restarts the one enumeration; IsListed runs one
// itself, so a caller that enumerates must finish before calling it.
int32_t FirstListed(NetworkModel* model, uint16_t key);
int32_t NextListed(NetworkModel* model);

// True when system is among the systems listed for key.
bool IsListed(NetworkModel* model, uint16_t key, uint16_t system);

// Records whose route is not -1.
int32_t CountRoutedNodes(const NetworkModel& model);

// The lookups above as one set, for the algorithms written once over any set
// of lookups (route_passes.h; the tests' reference set scans the tables).
struct IndexedLookups {
  int32_t FindNodeIndex(NetworkModel* m, uint16_t s) { return ::FindNodeIndex(m, s); }
  int32_t FindFirstNodeRecord(NetworkModel* m, uint16_t s) { return ::FindFirstNodeRecord(m, s); }
  uint16_t LinkSpeed(NetworkModel* m, uint16_t a, uint16_t b) { return ::LinkSpeed(m, a, b); }
  int32_t FindConnectIndex(NetworkModel* m, uint16_t s) { return ::FindConnectIndex(m, s); }
  int32_t FindFirstConnectIndex(NetworkModel* m, uint16_t s) {
    return ::FindFirstConnectIndex(m, s);
  }
  int32_t FindCalloutIndex(NetworkModel* m, uint16_t s) { return ::FindCalloutIndex(m, s); }
  int32_t FirstListed(NetworkModel* m, uint16_t key) { return ::FirstListed(m, key); }
  int32_t NextListed(NetworkModel* m) { return ::NextListed(m); }
  bool IsListed(NetworkModel* m, uint16_t key, uint16_t s) { return ::IsListed(m, key, s); }
};

#endif  // NETMAIL_MESHCALC_MODEL_MODEL_LOOKUPS_H_
