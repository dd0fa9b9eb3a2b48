#include "meshcalc/model/route_computation.h"

#include <memory>
#include <optional>
#include <utility>

#include "common/log_console.h"
#include "meshcalc/model/model_lookups.h"

namespace {

// Hop counts are 16-bit in the record; a route longer than this is not
// taken, so the count never wraps.
constexpr int kMaxHops = 32767;

// One step of cost routing: *to reached from `from` over a link costing
// link_cost, as hop h. The route is taken when its cost, with routing_bias
// for each hop more (or less) than *to has now, is lower, or when *to has
// more hops; then *to gets hop count, cost and first hop, and the result is
// true. Route is a NodeRecord or any record with the same three fields;
// from and *to may be the same record.
template <typename Route>
bool TakeCheaperRoute(const Route& from, float link_cost, int h, float bias, Route* to) {
  const float sum = from.cost + link_cost;
  const float penalty = static_cast<float>(static_cast<int16_t>(h - to->hops)) * bias;
  const bool better =
      static_cast<double>(sum) + static_cast<double>(penalty) < static_cast<double>(to->cost);
  if (!better && to->hops <= h) return false;
  to->hops = static_cast<int16_t>(h);
  to->cost = sum;
  to->route = from.route;
  return true;
}

void Improved(NetworkModel* model, int32_t l, std::vector<uint8_t>* marks, bool* changed) {
  if (model->node_table[l].flags & kFlagUnderscore) return;
  *changed = true;
  (*marks)[l] = 1;
}

bool HasPlusFlag(NetworkModel* model, int32_t system) {
  if (system < 0) return false;
  const int32_t i = FindNodeIndex(model, static_cast<uint16_t>(system));
  return i >= 0 && (model->node_table[i].flags & kFlagPlus);
}

// Cost of this system's direct connection to t, or -1.0 when there is none.
float DirectCost(NetworkModel* model, const NodeRecord& t) {
  float c = -1.0f;
  if (model->group_mode) {
    if (IsListed(model, model->this_system, t.system)) c = 0.0f;
    return c;
  }
  const int32_t e = FindFirstConnectIndex(model, model->this_system);
  if (e < 0) return c;
  const ConnectEntry& entry = model->connect_table[e];
  for (size_t k = 0; k < entry.neighbors.size(); ++k) {
    if (entry.neighbors[k] == t.system) c = entry.costs[k];
  }
  return c;
}

// Cost routing over flat arrays: the route fields of every record in 8
// bytes, and each record's connections as (position, cost) pairs back to
// back in record order, neighbours already turned into record positions
// (FindNodeIndex) and links to this system left out. Makes exactly the
// steps of RelaxByCost, in the same order, on copies of the fields, which
// WriteBack puts into the node table. Only records FindNodeIndex can give
// are ever relaxed (seeds and improved neighbours), so only they get their
// links.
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
    if (h > kMaxHops) return;
    const Link* const end = links_.get() + first_link_[a + 1];
    for (const Link* link = links_.get() + first_link_[a]; link != end; ++link) {
      const int32_t l = link->to;
      if (TakeCheaperRoute(state_[a], link->cost, h, bias_, &state_[l]) && !no_hop_[l]) {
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

// The relaxation of the mode: hops in group mode, cost otherwise; cost
// routing over the flat arrays unless the literal algorithms are asked for.
class Relaxation {
 public:
  explicit Relaxation(NetworkModel* model) : model_(model) {
    if (!model->group_mode && !model->literal) flat_.emplace(model);
  }
  void Relax(int32_t a, std::vector<uint8_t>* marks, bool* changed) {
    if (model_->group_mode) {
      RelaxByHops(model_, a, marks, changed);
    } else if (flat_) {
      flat_->Relax(a, marks, changed);
    } else {
      RelaxByCost(model_, a, marks, changed);
    }
  }
  void Seed(int32_t t, float c) {
    NodeRecord& seed = model_->node_table[t];
    seed.route = static_cast<int16_t>(seed.system);
    seed.hops = 1;
    if (!model_->group_mode) seed.cost = c;
    if (flat_) flat_->Seed(t, c);
  }
  void Finish() {
    if (flat_) flat_->WriteBack();
  }

 private:
  NetworkModel* model_;
  std::optional<FlatCostRouting> flat_;
};

}  // namespace

void RelaxByCost(NetworkModel* model, int32_t a, std::vector<uint8_t>* marks, bool* changed) {
  const int h = model->node_table[a].hops + 1;
  if (h > kMaxHops) return;
  const int32_t e = FindConnectIndex(model, model->node_table[a].system);
  if (e < 0) return;
  const ConnectEntry& entry = model->connect_table[e];
  for (size_t k = 0; k < entry.neighbors.size(); ++k) {
    const int32_t l = FindNodeIndex(model, entry.neighbors[k]);
    if (l < 0) continue;
    NodeRecord& to = model->node_table[l];
    if (to.system == model->this_system) continue;
    if (TakeCheaperRoute(model->node_table[a], entry.costs[k], h, model->routing_bias, &to)) {
      Improved(model, l, marks, changed);
    }
  }
}

void RelaxByHops(NetworkModel* model, int32_t a, std::vector<uint8_t>* marks, bool* changed) {
  const int h = model->node_table[a].hops + 1;
  if (h > kMaxHops) return;
  const uint8_t p = model->plus_count[a];
  const int16_t r = model->node_table[a].route;
  const bool rp = HasPlusFlag(model, r == kNoRoute ? -1 : static_cast<uint16_t>(r));
  // Nothing in the loop walks the part lists, so the enumeration runs
  // undisturbed.
  for (int32_t x = FirstListed(model, model->node_table[a].system); x != -1;
       x = NextListed(model)) {
    const int32_t l = FindNodeIndex(model, static_cast<uint16_t>(x));
    if (l < 0) continue;
    NodeRecord& to = model->node_table[l];
    const uint8_t cand = static_cast<uint8_t>((to.flags & kFlagPlus) ? p + 1 : p);
    bool better;
    if (to.hops < h) {
      better = false;
    } else if (to.hops > h) {
      better = true;
    } else if (model->plus_count[l] != cand) {
      better = model->plus_count[l] < cand;
    } else {
      better = rp && !HasPlusFlag(model, to.route == kNoRoute ? -1 : static_cast<uint16_t>(to.route));
    }
    if (better) {
      to.hops = static_cast<int16_t>(h);
      to.route = r;
      model->plus_count[l] = cand;
      Improved(model, l, marks, changed);
    }
  }
}

void ComputeRoutes(NetworkModel* model) {
  const size_t count = model->node_table.size();
  if (model->plus_count.size() < count) model->plus_count.resize(count, 0);
  bool changed = false;
  std::vector<uint8_t> current(count + 100, 0);
  std::vector<uint8_t> previous(count + 100, 0);

  Relaxation relaxation(model);
  for (const CalloutEntry& callout : model->callout_table) {
    if (callout.flags & kCalloutTilde) continue;
    const int32_t t = FindNodeIndex(model, callout.system);
    if (t < 0) continue;
    const float c = DirectCost(model, model->node_table[t]);
    if (!(c > -0.5f)) continue;
    relaxation.Seed(t, c);
    model->plus_count[t] = (model->node_table[t].flags & kFlagPlus) ? 1 : 0;
    relaxation.Relax(t, &current, &changed);
    current[t] = 0;
  }

  int pass = 0;
  while (changed && pass < kMaxRoutePasses) {
    ++pass;
    ProgressLine(Format("Analyzing Pass %d", pass));
    changed = false;
    std::swap(current, previous);
    std::fill(current.begin(), current.end(), 0);
    for (size_t i = 0; i < count; ++i) {
      if (previous[i]) relaxation.Relax(static_cast<int32_t>(i), &current, &changed);
    }
  }
  relaxation.Finish();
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
