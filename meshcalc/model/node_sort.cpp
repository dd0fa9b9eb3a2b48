#include "meshcalc/model/node_sort.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/log_console.h"

namespace {

// Puts records into the order given by order: position q receives the
// record that stood at the position in order[q]'s low 32 bits. Moves each
// record once, along the cycles of the permutation, without a second table
// of records. Marks settled positions in order.
void PermuteRecords(std::vector<NodeRecord>* records, std::vector<uint64_t>* order) {
  constexpr uint64_t kPosition = 0xFFFFFFFFu;
  std::vector<NodeRecord>& r = *records;
  std::vector<uint64_t>& o = *order;
  for (size_t q = 0; q < o.size(); ++q) {
    size_t from = static_cast<size_t>(o[q] & kPosition);
    if (from == q) continue;
    const NodeRecord first = r[q];
    size_t at = q;
    while (from != q) {
      r[at] = r[from];
      o[at] = (o[at] & ~kPosition) | at;
      at = from;
      from = static_cast<size_t>(o[at] & kPosition);
    }
    r[at] = first;
    o[at] = (o[at] & ~kPosition) | at;
  }
}

}  // namespace

void SortRankedPositions(std::vector<uint64_t>* order) {
  // Least significant digit first, 11 bits a pass, over the high word only:
  // each pass is stable, and the positions in the low word already ascend.
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  std::vector<uint64_t>& o = *order;
  uint64_t highest = 0;
  for (uint64_t v : o) highest = std::max(highest, v >> 32);
  std::vector<uint64_t> other(o.size());
  std::vector<size_t> start(kBuckets);
  for (int shift = 32; shift < 64 && (highest >> (shift - 32)) != 0; shift += kBits) {
    std::fill(start.begin(), start.end(), 0);
    for (uint64_t v : o) ++start[(v >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& s : start) {
      const size_t count = s;
      s = sum;
      sum += count;
    }
    for (uint64_t v : o) other[start[(v >> shift) & (kBuckets - 1)]++] = v;
    o.swap(other);
  }
}

void SortPartBuffer(std::vector<NodeRecord>* records) {
  // Deleted records first, as the 16-bit signed comparison puts 0xFFFF
  // before every other number; the rest ascending. Comparing the 16-bit
  // difference directly is no consistent order once numbers lie more than
  // 32767 apart, so the plain ascending order is used for them. Records of
  // the same rank keep their order: each sorts as (rank, position).
  std::vector<uint64_t> order(records->size());
  for (size_t i = 0; i < order.size(); ++i) {
    const uint16_t system = (*records)[i].system;
    const uint64_t rank = system == kDeletedSystem ? 0 : uint64_t{system} + 1;
    order[i] = rank << 32 | i;
  }
  SortRankedPositions(&order);
  PermuteRecords(records, &order);
}

void TournamentSortNodes(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys) {
  const size_t n = records->size();
  if (n < 2) return;
  // Each leaf holds (key << 32 | position); the root is the smallest key at
  // its first position among the positions not yet settled.
  constexpr uint64_t kSettled = std::numeric_limits<uint64_t>::max();
  size_t leaves = 1;
  while (leaves < n) leaves *= 2;
  std::vector<uint64_t> tree(2 * leaves, kSettled);
  auto leaf_value = [&](size_t position) {
    return (static_cast<uint64_t>((*keys)[position]) << 32) | position;
  };
  auto update = [&](size_t position, uint64_t value) {
    size_t node = leaves + position;
    tree[node] = value;
    for (node /= 2; node >= 1; node /= 2) tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
  };
  for (size_t p = 0; p < n; ++p) tree[leaves + p] = leaf_value(p);
  for (size_t node = leaves - 1; node >= 1; --node) {
    tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
  }
  // Where each position's record currently comes from.
  std::vector<uint32_t> from(n);
  for (size_t p = 0; p < n; ++p) from[p] = static_cast<uint32_t>(p);
  for (size_t q = 0; q + 1 < n; ++q) {
    const size_t smallest = static_cast<size_t>(tree[1] & 0xFFFFFFFFu);
    if (smallest != q) {
      std::swap(from[q], from[smallest]);
      std::swap((*keys)[q], (*keys)[smallest]);
      update(smallest, leaf_value(smallest));
    }
    update(q, kSettled);
  }
  // Each record moves once, along the cycles of the permutation; the
  // tree, no longer needed, holds the permutation.
  tree.resize(n);
  for (size_t p = 0; p < n; ++p) tree[p] = from[p];
  PermuteRecords(records, &tree);
}

void SortDistinctOrTournament(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys) {
  // With every key distinct, the selection sort's result is the one
  // ascending order: sort (key, position) pairs and move each record once.
  // With a key that occurs twice, the exchanges decide the order of the
  // equal keys: the tournament makes them.
  const size_t n = records->size();
  std::vector<uint64_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint64_t>((*keys)[i]) << 32 | i;
  SortRankedPositions(&order);
  for (size_t i = 1; i < n; ++i) {
    if ((order[i] >> 32) == (order[i - 1] >> 32)) {
      TournamentSortNodes(records, keys);
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) (*keys)[i] = static_cast<uint32_t>(order[i] >> 32);
  PermuteRecords(records, &order);
}

void SortNodeTable(NetworkModel* model, NodeSorter sort) {
  ProgressLine("Sorting bbslist....");
  std::vector<uint32_t>& keys = model->node_keys;
  keys.resize(model->node_table.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = model->node_table[i].system;
  sort(&model->node_table, &keys);
  InvalidateLookups(model);
}
