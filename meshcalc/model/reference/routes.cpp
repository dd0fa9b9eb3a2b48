// Cost routing over the node table and its last connect entries, with the
// scans.
#include "meshcalc/model/reference/reference_model.h"
#include "meshcalc/model/route_passes.h"

namespace reference {

namespace {

// Improves the records that record a's system connects to in connect_table
// (its last entry); marks and flags every improved record not flagged '_'.
class CostRelaxation {
 public:
  CostRelaxation(NetworkModel* model, ScanLookups* lookups) : model_(model), lookups_(lookups) {}
  void Seed(int32_t, float) {}
  void Relax(int32_t a, std::vector<uint8_t>* marks, bool* changed) {
    NetworkModel* model = model_;
    const int h = model->node_table[a].hops + 1;
    if (h > route_passes::kMaxHops) return;
    const int32_t e = lookups_->FindConnectIndex(model, model->node_table[a].system);
    if (e < 0) return;
    const ConnectEntry& entry = model->connect_table[e];
    for (size_t k = 0; k < entry.neighbors.size(); ++k) {
      const int32_t l = lookups_->FindNodeIndex(model, entry.neighbors[k]);
      if (l < 0) continue;
      NodeRecord& to = model->node_table[l];
      if (to.system == model->this_system) continue;
      if (route_passes::TakeCheaperRoute(model->node_table[a], entry.costs[k], h,
                                         model->routing_bias, &to)) {
        route_passes::Improved(model, l, marks, changed);
      }
    }
  }

 private:
  NetworkModel* model_;
  ScanLookups* lookups_;
};

}  // namespace

void ComputeRoutes(NetworkModel* model) {
  ScanLookups lookups;
  if (model->group_mode) {
    route_passes::HopRelaxation<ScanLookups> hops(model, &lookups);
    route_passes::RunRoutePasses(model, lookups, hops);
  } else {
    CostRelaxation cost(model, &lookups);
    route_passes::RunRoutePasses(model, lookups, cost);
  }
}

}  // namespace reference
