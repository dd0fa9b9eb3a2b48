// The selection sort and the whole analysis with the reference algorithms.
#include <utility>

#include "meshcalc/model/reference/reference_model.h"

namespace reference {

void SelectionSortNodes(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys) {
  const size_t n = records->size();
  // Stops before the last position, which then holds the one key left. With zero or one record,
  // nothing happens.
  for (size_t q = 0; q + 1 < n; ++q) {
    size_t smallest = q;
    for (size_t j = q + 1; j < n; ++j) {
      // Strict < keeps the first position of the smallest key, so equal keys can change order: 5a
      // 5b 1 becomes 1 5b 5a.
      if ((*keys)[j] < (*keys)[smallest]) smallest = j;
    }
    if (smallest != q) {
      std::swap((*records)[q], (*records)[smallest]);
      std::swap((*keys)[q], (*keys)[smallest]);
    }
  }
}

void LoadAndAnalyze(NetworkModel* model, const PhaseObserver& observer) {
  AnalysisSteps steps;
  steps.parse_system_list = ParseSystemList;
  steps.sort_nodes = SelectionSortNodes;
  steps.read_connect_net = ReadConnectNet;
  // The lambda adapts the const-reference lookup to the step's pointer signature.
  steps.find_first_connect_index = [](NetworkModel* m, uint16_t system) {
    return reference::FindFirstConnectIndex(*m, system);
  };
  steps.compute_routes = ComputeRoutes;
  ::LoadAndAnalyze(model, observer, steps);
}

}  // namespace reference
