// meshcalc's in-memory picture of one network: the node table, the
// connection data (priced lists or plain part lists), the callout list and
// the parameters of the analysis.
//
// One NetworkModel lives per process (CurrentModel); the loaders fill it,
// the route computation writes route, hops and cost into the node table, and
// the analyzer's outputs read it. Tables are plain vectors sized from
// pre-counts; counts that the original design kept in 16 bits are held in
// 32 bits here, so tables beyond 32767 records, list files beyond 64 KB and
// any number of part files or part numbers are held whole.
#ifndef NETMAIL_MESHCALC_MODEL_NETWORK_MODEL_H_
#define NETMAIL_MESHCALC_MODEL_NETWORK_MODEL_H_

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "meshcalc/model/node_record.h"

// One "@" block of CONNECT.NET: the systems `system` can call, with the cost
// of each call in dollars per kilobyte. Connections are directed. The
// numbers and costs of all entries lie back to back in the model's
// connect_neighbors and connect_costs; an entry views its own stretch.
struct ConnectEntry {
  uint16_t system = 0;
  std::span<uint16_t> neighbors;
  std::span<float> costs;  // parallel to neighbors
};

// Callout modifier bits.
inline constexpr uint16_t kCalloutAmpersand = 0x01;  // '&'
inline constexpr uint16_t kCalloutMinus = 0x02;      // '-'
inline constexpr uint16_t kCalloutEquals = 0x04;     // '='
inline constexpr uint16_t kCalloutPlus = 0x08;       // '+'
inline constexpr uint16_t kCalloutTilde = 0x10;      // '~' never called
inline constexpr uint16_t kCalloutBang = 0x20;       // '!'
inline constexpr uint16_t kCalloutSemicolon = 0x40;  // ';'
inline constexpr uint16_t kCalloutCaret = 0x80;      // '^'

// One "@" entry of CALLOUT.NET. Only system and the '~' and ';' bits steer
// meshcalc; the rest is carried for the report.
struct CalloutEntry {
  uint16_t system = 0;
  uint8_t value_percent = 0;
  uint16_t flags = 0;
  uint8_t value_slash = 0;
  uint8_t value_open = 255;
  uint8_t value_close = 255;
  char text[20] = {};  // at most 19 characters
  uint8_t value_bang = 0;
  uint8_t value_hash = 0;
};

// One CONNECT part file held as PartListEntry word arrays back to back:
// entry i starts at words[entries[i]] with word 0 = L (words in use),
// word 1 = the key system, words 2..L-1 = the systems listed for it. Every
// entry has at least two words (an empty block has key 0 and L = 1).
struct PartListSlot {
  std::vector<uint16_t> words;
  std::vector<uint32_t> entries;
};

// The one enumeration of part lists that may be active at a time.
struct ListCursor {
  uint16_t key = 0;
  size_t word = 1;
  size_t position = 0;  // position in the key's entry list
};

// Indexes that answer the lookups by system number in constant time, with
// exactly the entry a binary search or scan of the table would return.
// Built on first use after a change of the table they index.
struct LookupIndex {
  bool nodes_valid = false;
  std::vector<int32_t> search_result;  // FindNodeIndex per system number
  bool first_nodes_valid = false;      // built on first use
  std::vector<int32_t> first_node;     // first record per system number
  // What LinkSpeed needs of each system's first record:
  // kLinkKnown | speed-class flags << 16 | speed; 0 for an unknown system.
  std::vector<uint32_t> link_class;
  // The numbers whose search_result or link_class entry was set, so that a
  // rebuild resets only those rather than both 64K-entry tables.
  std::vector<uint16_t> nodes_written;
  bool connect_valid = false;
  std::vector<int32_t> last_connect;
  int32_t first_connect_key = -1;  // the system of the first entry found last
  int32_t first_connect_found = -1;
  bool callout_valid = false;
  std::vector<int32_t> last_callout;
  bool lists_valid = false;
  std::vector<uint32_t> list_start;  // per key: range in list_refs
  std::vector<std::pair<uint32_t, uint32_t>> list_refs;  // (slot, entry)
};

struct NetworkModel {
  NetworkModel() = default;
  // The connect entries view the model's own arrays: a model is moved,
  // never copied.
  NetworkModel(const NetworkModel&) = delete;
  NetworkModel& operator=(const NetworkModel&) = delete;
  NetworkModel(NetworkModel&&) = default;
  NetworkModel& operator=(NetworkModel&&) = default;

  // Set by the caller before the analysis.
  std::string directory;  // network directory, with trailing separator
  uint16_t this_system = 0;
  float routing_bias = 0.001f;

  bool has_node_table = false;
  std::vector<NodeRecord> node_table;
  std::vector<uint32_t> node_keys;  // valid after SortNodeTable
  std::vector<uint8_t> plus_count;
  std::vector<NodeRecord> part_buffer;
  // Scratch of the system list reader: 65536 entries, -1 between files.
  std::vector<int32_t> record_slots;

  bool has_connect_table = false;
  std::vector<ConnectEntry> connect_table;
  std::vector<uint16_t> connect_neighbors;  // every entry's neighbors
  std::vector<float> connect_costs;         // every entry's costs

  bool has_callout_table = false;
  std::vector<CalloutEntry> callout_table;

  // One slot per CONNECT part that could be read, in load order; a part
  // that cannot be opened takes no slot. Any number of parts is held.
  std::vector<PartListSlot> part_lists;

  uint8_t my_group = 0;
  bool group_mode = false;
  bool all_parts = false;
  bool group_routes = false;
  std::vector<uint16_t> part_numbers;

  ListCursor cursor;
  LookupIndex index;
};

// The model of this process.
NetworkModel& CurrentModel();

// Empties every table, count and flag of the model; keeps the settings
// (directory, this_system, routing_bias).
void ClearModel(NetworkModel* model);

// Marks every lookup index stale. Loaders call it; so must anyone who
// changes system numbers, speeds, flags or the connection, callout or part
// tables directly.
void InvalidateLookups(NetworkModel* model);

inline int32_t NodeCount(const NetworkModel& model) {
  return static_cast<int32_t>(model.node_table.size());
}

#endif  // NETMAIL_MESHCALC_MODEL_NETWORK_MODEL_H_
