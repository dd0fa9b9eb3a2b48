// The route computation written once over a set of lookups (IndexedLookups
// in the program; the tests' reference set scans the tables) and a
// relaxation: seeding from CALLOUT.NET, the passes, the hop relaxation of
// group mode and the step of cost routing. See route_computation.h.
//
// A set of lookups has the member functions FindNodeIndex,
// FindFirstConnectIndex, FindConnectIndex, FirstListed, NextListed and
// IsListed of IndexedLookups. A relaxation has Seed(t, cost), called after
// record t took its seed route, and Relax(a, marks, changed).
#ifndef NETMAIL_MESHCALC_MODEL_ROUTE_PASSES_H_
#define NETMAIL_MESHCALC_MODEL_ROUTE_PASSES_H_

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/log_console.h"
#include "meshcalc/model/network_model.h"
#include "meshcalc/model/route_computation.h"

namespace route_passes {

// Hop counts are 16-bit in the record; a route longer than this is not
// taken, so the count never wraps.
inline constexpr int kMaxHops = 32767;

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

// Record l was improved: it is relaxed in the next pass unless flagged '_'.
inline void Improved(NetworkModel* model, int32_t l, std::vector<uint8_t>* marks,
                     bool* changed) {
  if (model->node_table[l].flags & kFlagUnderscore) return;
  *changed = true;
  (*marks)[l] = 1;
}

template <typename Lookups>
bool HasPlusFlag(NetworkModel* model, Lookups& lookups, int32_t system) {
  if (system < 0) return false;
  const int32_t i = lookups.FindNodeIndex(model, static_cast<uint16_t>(system));
  return i >= 0 && (model->node_table[i].flags & kFlagPlus);
}

// Cost of this system's direct connection to t, or -1.0 when there is none.
template <typename Lookups>
float DirectCost(NetworkModel* model, Lookups& lookups, const NodeRecord& t) {
  float c = -1.0f;
  if (model->group_mode) {
    if (lookups.IsListed(model, model->this_system, t.system)) c = 0.0f;
    return c;
  }
  const int32_t e = lookups.FindFirstConnectIndex(model, model->this_system);
  if (e < 0) return c;
  const ConnectEntry& entry = model->connect_table[e];
  for (size_t k = 0; k < entry.neighbors.size(); ++k) {
    if (entry.neighbors[k] == t.system) c = entry.costs[k];
  }
  return c;
}

// Hop routing: improves the records of the systems listed for record a's
// system in part_lists (fewer hops, then more '+' systems on the way, then
// a first hop with '+'); marks and flags every improved record not flagged
// '_'.
template <typename Lookups>
void RelaxByHops(NetworkModel* model, Lookups& lookups, int32_t a, std::vector<uint8_t>* marks,
                 bool* changed) {
  const int h = model->node_table[a].hops + 1;
  if (h > kMaxHops) return;
  const uint8_t p = model->plus_count[a];
  const int16_t r = model->node_table[a].route;
  const bool rp = HasPlusFlag(model, lookups, r == kNoRoute ? -1 : static_cast<uint16_t>(r));
  // Nothing in the loop walks the part lists, so the enumeration runs
  // undisturbed.
  for (int32_t x = lookups.FirstListed(model, model->node_table[a].system); x != -1;
       x = lookups.NextListed(model)) {
    const int32_t l = lookups.FindNodeIndex(model, static_cast<uint16_t>(x));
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
      better = rp && !HasPlusFlag(model, lookups,
                                  to.route == kNoRoute ? -1 : static_cast<uint16_t>(to.route));
    }
    if (better) {
      to.hops = static_cast<int16_t>(h);
      to.route = r;
      model->plus_count[l] = cand;
      Improved(model, l, marks, changed);
    }
  }
}

// The relaxation of group mode.
template <typename Lookups>
class HopRelaxation {
 public:
  HopRelaxation(NetworkModel* model, Lookups* lookups) : model_(model), lookups_(lookups) {}
  void Seed(int32_t, float) {}
  void Relax(int32_t a, std::vector<uint8_t>* marks, bool* changed) {
    RelaxByHops(model_, *lookups_, a, marks, changed);
  }

 private:
  NetworkModel* model_;
  Lookups* lookups_;
};

// Seeding and passes. plus_count is made to hold a zero byte per record
// where it is shorter.
template <typename Lookups, typename Relaxation>
void RunRoutePasses(NetworkModel* model, Lookups& lookups, Relaxation& relaxation) {
  const size_t count = model->node_table.size();
  if (model->plus_count.size() < count) model->plus_count.resize(count, 0);
  bool changed = false;
  std::vector<uint8_t> current(count + 100, 0);
  std::vector<uint8_t> previous(count + 100, 0);

  for (const CalloutEntry& callout : model->callout_table) {
    if (callout.flags & kCalloutTilde) continue;
    const int32_t t = lookups.FindNodeIndex(model, callout.system);
    if (t < 0) continue;
    const float c = DirectCost(model, lookups, model->node_table[t]);
    if (!(c > -0.5f)) continue;
    NodeRecord& seed = model->node_table[t];
    seed.route = static_cast<int16_t>(seed.system);
    seed.hops = 1;
    if (!model->group_mode) seed.cost = c;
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
}

}  // namespace route_passes

#endif  // NETMAIL_MESHCALC_MODEL_ROUTE_PASSES_H_
