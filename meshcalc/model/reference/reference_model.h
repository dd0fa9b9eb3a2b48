// The reference algorithms of the network model, for the tests, the fuzz
// harnesses and the benchmark (the programs never link them): the binary
// search and straight scans over the tables, the selection sort, the
// backward record search of the system list parse, the step-by-step
// CONNECT.NET parse (strtod for every figure, LinkSpeed for every link) and
// cost routing over the node table itself. Each gives exactly what the
// program's faster algorithm gives, in the plainest way; the tests compare
// the two on random input.
#ifndef NETMAIL_MESHCALC_MODEL_REFERENCE_REFERENCE_MODEL_H_
#define NETMAIL_MESHCALC_MODEL_REFERENCE_REFERENCE_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/network_model.h"

namespace reference {

// The lookups of model_lookups.h, by scanning the tables.
int32_t FindNodeIndex(const NetworkModel& model, uint16_t system);  // the binary search
int32_t FindFirstNodeRecord(const NetworkModel& model, uint16_t system);
uint16_t LinkSpeed(const NetworkModel& model, uint16_t a, uint16_t b);
int32_t FindConnectIndex(const NetworkModel& model, uint16_t system);
int32_t FindFirstConnectIndex(const NetworkModel& model, uint16_t system);
int32_t FindCalloutIndex(const NetworkModel& model, uint16_t system);

// The enumeration of the systems listed for a key, over every slot and
// entry of part_lists.
struct ListScan {
  uint16_t key = 0;
  size_t slot = 0;
  size_t entry = 0;
  size_t word = 1;
};
int32_t FirstListed(const NetworkModel& model, ListScan* scan, uint16_t key);
int32_t NextListed(const NetworkModel& model, ListScan* scan);

// The scans as a set of lookups, like IndexedLookups.
struct ScanLookups {
  int32_t FindNodeIndex(NetworkModel* m, uint16_t s) { return reference::FindNodeIndex(*m, s); }
  int32_t FindFirstNodeRecord(NetworkModel* m, uint16_t s) {
    return reference::FindFirstNodeRecord(*m, s);
  }
  uint16_t LinkSpeed(NetworkModel* m, uint16_t a, uint16_t b) {
    return reference::LinkSpeed(*m, a, b);
  }
  int32_t FindConnectIndex(NetworkModel* m, uint16_t s) {
    return reference::FindConnectIndex(*m, s);
  }
  int32_t FindFirstConnectIndex(NetworkModel* m, uint16_t s) {
    return reference::FindFirstConnectIndex(*m, s);
  }
  int32_t FindCalloutIndex(NetworkModel* m, uint16_t s) {
    return reference::FindCalloutIndex(*m, s);
  }
  int32_t FirstListed(NetworkModel* m, uint16_t key) {
    return reference::FirstListed(*m, &scan, key);
  }
  int32_t NextListed(NetworkModel* m) { return reference::NextListed(*m, &scan); }
  bool IsListed(NetworkModel* m, uint16_t key, uint16_t system) {
    for (int32_t x = FirstListed(m, key); x != -1; x = NextListed(m)) {
      if (x == system) return true;
    }
    return false;
  }

  ListScan scan;
};

// The selection sort: for each position q, the first position of the
// smallest key in q..end is exchanged with q (records and keys together).
void SelectionSortNodes(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys);

// ParseSystemList finding each record by scanning the buffer backwards
// (slots is not used).
int32_t ParseSystemList(const std::string& text, int n, uint16_t this_system,
                        uint8_t* my_group, std::vector<NodeRecord>* buffer,
                        std::vector<int32_t>* slots = nullptr);

// ParseConnectNet step by step; ReadConnectNet of the whole file so.
void ParseConnectNet(const std::string& text, NetworkModel* model);
void ReadConnectNet(NetworkModel* model);

// ComputeRoutes with the scans, cost routing over the node table.
void ComputeRoutes(NetworkModel* model);

// LoadAndAnalyze with every step above.
void LoadAndAnalyze(NetworkModel* model, const PhaseObserver& observer = nullptr);

}  // namespace reference

#endif  // NETMAIL_MESHCALC_MODEL_REFERENCE_REFERENCE_MODEL_H_
