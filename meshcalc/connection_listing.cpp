/*
 * Builds the console listing while sorting each entry's neighbours by number in place, with each
 * cost moving alongside its neighbour.
 */
#include "meshcalc/connection_listing.h"

#include <algorithm>
#include <numeric>

#include "common/log_console.h"

std::string FormatConnectionListing(NetworkModel* model) {
  std::string out;
  uint32_t previous_block = 0;
  for (ConnectEntry& entry : model->connect_table) {
    const uint32_t block = entry.system / 50u;
    // A blank line goes out whenever an entry's block of 50 differs from the previous entry's, not
    // only when it rises. With entries 12, 49, 50, 7, blank lines come before 50 and before 7;
    // block 0 at the start gets none.
    if (block != previous_block) {
      out += "\n";
      previous_block = block;
    }
    out += Format("@%-6u", entry.system);
    std::vector<size_t> order(entry.neighbors.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so equal neighbours keep their order, and the costs are reordered
    // through the same index order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entry.neighbors[a] < entry.neighbors[b]; });
    std::vector<uint16_t> neighbors;
    std::vector<float> costs;
    for (size_t k : order) {
      neighbors.push_back(entry.neighbors[k]);
      costs.push_back(entry.costs[k]);
    }
    std::copy(neighbors.begin(), neighbors.end(), entry.neighbors.begin());
    std::copy(costs.begin(), costs.end(), entry.costs.begin());
    for (size_t k = 0; k < entry.neighbors.size(); ++k) {
      out += Format(" %-5u", entry.neighbors[k]);
      // After every eleventh neighbour a new indented line starts, even when no neighbour follows
      // it.
      if ((k + 1) % 11 == 0) out += "\n       ";
    }
    out += "\n";
  }
  // Neighbours have moved within their entries, so the model's lookups are invalidated.
  InvalidateLookups(model);
  return out;
}
