// Lookups by scanning the tables.
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/reference/reference_model.h"

namespace reference {

namespace {

// Position of the first / last entry of table whose system is system, or -1.
template <typename Table>
int32_t FirstOf(const Table& table, uint16_t system) {
  const int32_t count = static_cast<int32_t>(table.size());
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].system == system) return i;
  }
  return -1;
}

template <typename Table>
int32_t LastOf(const Table& table, uint16_t system) {
  // Keeps scanning after a match, so the last position of system is returned.
  int32_t found = -1;
  const int32_t count = static_cast<int32_t>(table.size());
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].system == system) found = i;
  }
  return found;
}

}  // namespace

int32_t FindNodeIndex(const NetworkModel& model, uint16_t system) {
  // Relies on node_keys being sorted, as any binary search must.
  return BinarySearchNodeKeys(model, system);
}

int32_t FindFirstNodeRecord(const NetworkModel& model, uint16_t system) {
  return FirstOf(model.node_table, system);
}

uint16_t LinkSpeed(const NetworkModel& model, uint16_t a, uint16_t b) {
  // Only the first record of each system counts, and a missing record gives 300.
  const int32_t ia = FindFirstNodeRecord(model, a);
  const int32_t ib = FindFirstNodeRecord(model, b);
  if (ia < 0 || ib < 0) return 300;
  const NodeRecord& ra = model.node_table[ia];
  const NodeRecord& rb = model.node_table[ib];
  const uint16_t slower = ra.speed < rb.speed ? ra.speed : rb.speed;
  // A flag counts only when both records carry it, and shared flags take precedence over the
  // speeds.
  const uint16_t shared = ra.flags & rb.flags;
  if (shared & kFlagBar) return 19200;
  if (shared & (kFlagBang | kFlagGreater | kFlagLess | kFlagSlash)) return 9600;
  // Otherwise the slower speed applies, capped at 2400: 9600 and 14400 give 2400, 1200 and 9600
  // give 1200, and a slower speed of 0 gives 300.
  if (slower > 2400) return 2400;
  if (slower > 0) return slower;
  return 300;
}

int32_t FindConnectIndex(const NetworkModel& model, uint16_t system) {
  // Takes the last connect entry of a system, while FindFirstConnectIndex takes the first.
  return LastOf(model.connect_table, system);
}

int32_t FindFirstConnectIndex(const NetworkModel& model, uint16_t system) {
  return FirstOf(model.connect_table, system);
}

int32_t FindCalloutIndex(const NetworkModel& model, uint16_t system) {
  return LastOf(model.callout_table, system);
}

int32_t FirstListed(const NetworkModel& model, ListScan* scan, uint16_t key) {
  *scan = ListScan{};
  scan->key = key;
  return NextListed(model, scan);
}

int32_t NextListed(const NetworkModel& model, ListScan* scan) {
  ListScan& c = *scan;
  while (c.slot < model.part_lists.size()) {
    const PartListSlot& slot = model.part_lists[c.slot];
    while (c.entry < slot.entries.size()) {
      const uint16_t* entry = slot.words.data() + slot.entries[c.entry];
      // entry[1] holds the key and entry[0] bounds the words. word starts at 1 and is advanced
      // first, so entry[2] up to entry[entry[0] - 1] are returned.
      if (entry[1] == c.key) {
        ++c.word;
        if (c.word < entry[0]) return entry[c.word];
      }
      // Every entry of the key in every slot is visited, not only the first, and word is reset
      // before the next entry.
      c.word = 1;
      ++c.entry;
    }
    c.entry = 0;
    ++c.slot;
  }
  // Once past the last slot, further calls keep returning -1.
  return -1;
}

}  // namespace reference
