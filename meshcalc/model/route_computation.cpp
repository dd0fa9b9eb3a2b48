#include "meshcalc/model/route_computation.h"

#include <memory>
#include <utility>

#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/route_passes.h"

namespace {

// Cost routing over flat arrays: the route fields of every record in 8
// bytes, and each record's connections as (position, cost) pairs back to
// back in record order, neighbours already turned into record positions
// (FindNodeIndex) and links to this system left out. Makes exactly the
// steps that cost routing over the node table's records and its last
// connect entries would make, in the same order, on copies of the fields,
// which WriteBack puts into the node table. Only records FindNodeIndex can
// give are ever relaxed (seeds and improved neighbours), so only they get
// their links.
class FlatCostRouting {
 public:
  explicit FlatCostRouting(NetworkModel* model)
      : model_(model), bias_(model->routing_bias) {
    const int32_t count = NodeCount(*model);
    FindNodeIndex(model, 0);
    const int32_t* const node_of = model->index.search_result.data();
    state_.resize(static_cast<size_t>(count));
    no_hop_.resize(static_cast<size_t>(count));
    first_link_.resize(static_cast<size_t>(count) + 1);
    // Records of this system, by position: a link to one is left out. Taken
    // in one pass over the table, so that checking a neighbour does not
    // reach into its record.
    std::vector<uint8_t> is_me(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) is_me[i] = model->node_table[i].system == model->this_system;
    // Links kept per record, then the links themselves.
    auto links_of = [&](int32_t i) -> const ConnectEntry* {
      const NodeRecord& r = model->node_table[i];
      if (node_of[r.system] != i) return nullptr;
      const int32_t e = FindConnectIndex(model, r.system);
      return e < 0 ? nullptr : &model->connect_table[e];
    };
    auto kept = [&](uint16_t neighbor) {
      const int32_t l = node_of[neighbor];
      return l >= 0 && !is_me[l];
    };
    uint32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
      const NodeRecord& r = model->node_table[i];
      state_[i] = {r.cost, r.hops, r.route};
      no_hop_[i] = (r.flags & kFlagUnderscore) != 0;
      first_link_[i] = total;
      if (const ConnectEntry* entry = links_of(i)) {
        for (uint16_t neighbor : entry->neighbors) total += kept(neighbor);
      }
    }
    first_link_[count] = total;
    links_.reset(new Link[total]);  // every link is written below
    for (int32_t i = 0; i < count; ++i) {
      const ConnectEntry* entry = links_of(i);
      if (entry == nullptr) continue;
      Link* out = links_.get() + first_link_[i];
      for (size_t k = 0; k < entry->neighbors.size(); ++k) {
        if (kept(entry->neighbors[k])) *out++ = {node_of[entry->neighbors[k]], entry->costs[k]};
      }
    }
  }

  void Relax(int32_t a, std::vector<uint8_t>* marks, bool* changed) {
    const int h = state_[a].hops + 1;
    if (h > route_passes::kMaxHops) return;
    const Link* const end = links_.get() + first_link_[a + 1];
    for (const Link* link = links_.get() + first_link_[a]; link != end; ++link) {
      const int32_t l = link->to;
      if (route_passes::TakeCheaperRoute(state_[a], link->cost, h, bias_, &state_[l]) && !no_hop_[l]) {
        *changed = true;
        (*marks)[l] = 1;
      }
    }
  }

  void Seed(int32_t t, float c) {
    RouteState& seed = state_[t];
    seed.route = static_cast<int16_t>(model_->node_table[t].system);
    seed.hops = 1;
    seed.cost = c;
  }

  void WriteBack() {
    for (size_t i = 0; i < state_.size(); ++i) {
      NodeRecord& r = model_->node_table[i];
      r.cost = state_[i].cost;
      r.hops = state_[i].hops;
      r.route = state_[i].route;
    }
  }

 private:
  struct RouteState {
    float cost;
    int16_t hops;
    int16_t route;
  };
  struct Link {
    int32_t to;  // record position
    float cost;
  };

  NetworkModel* model_;
  float bias_;
  std::vector<RouteState> state_;
  std::vector<uint8_t> no_hop_;         // flagged '_'
  std::vector<uint32_t> first_link_;    // per record, and the end
  std::unique_ptr<Link[]> links_;
};

}  // namespace

void ComputeRoutes(NetworkModel* model) {
  IndexedLookups lookups;
  if (model->group_mode) {
    route_passes::HopRelaxation<IndexedLookups> hops(model, &lookups);
    route_passes::RunRoutePasses(model, lookups, hops);
    return;
  }
  FlatCostRouting flat(model);
  route_passes::RunRoutePasses(model, lookups, flat);
  flat.WriteBack();
}

void ShareGroupRoutes(NetworkModel* model) {
  int32_t representative[256];
  for (int32_t& r : representative) r = -1;
  const int32_t count = NodeCount(*model);
  std::vector<NodeRecord>& nodes = model->node_table;
  for (int32_t q = 0; q < count; ++q) {
    const uint8_t g = nodes[q].group;
    if (g == 0 || g == model->my_group || nodes[q].hops == kUnreachedHops) continue;
    if (representative[g] == -1 || nodes[q].hops < nodes[representative[g]].hops) {
      representative[g] = q;
    }
  }
  for (int32_t q = 0; q < count; ++q) {
    const uint8_t g = nodes[q].group;
    if (g == 0 || g == model->my_group || representative[g] == -1) continue;
    nodes[q].route = nodes[representative[g]].route;
    nodes[q].hops = nodes[representative[g]].hops;
  }
}
