#include "meshcalc/model/node_sort.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/log_console.h"

void SortPartBuffer(std::vector<NodeRecord>* records) {
  // Deleted records first, as the 16-bit signed comparison puts 0xFFFF
  // before every other number; the rest ascending. Comparing the 16-bit
  // difference directly is no consistent order once numbers lie more than
  // 32767 apart, so the plain ascending order is used for them.
  std::stable_sort(records->begin(), records->end(),
                   [](const NodeRecord& a, const NodeRecord& b) {
                     const bool a_deleted = a.system == kDeletedSystem;
                     const bool b_deleted = b.system == kDeletedSystem;
                     if (a_deleted != b_deleted) return a_deleted;
                     return a.system < b.system;
                   });
}

void SelectionSortNodes(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys) {
  const size_t n = records->size();
  for (size_t q = 0; q + 1 < n; ++q) {
    size_t smallest = q;
    for (size_t j = q + 1; j < n; ++j) {
      if ((*keys)[j] < (*keys)[smallest]) smallest = j;
    }
    if (smallest != q) {
      std::swap((*records)[q], (*records)[smallest]);
      std::swap((*keys)[q], (*keys)[smallest]);
    }
  }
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
  std::vector<NodeRecord> sorted(n);
  for (size_t p = 0; p < n; ++p) sorted[p] = (*records)[from[p]];
  records->swap(sorted);
}

void SortNodeTable(NetworkModel* model) {
  ProgressLine("Sorting bbslist....");
  std::vector<uint32_t>& keys = model->node_keys;
  keys.resize(model->node_table.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = model->node_table[i].system;
  if (model->literal) {
    SelectionSortNodes(&model->node_table, &keys);
  } else {
    TournamentSortNodes(&model->node_table, &keys);
  }
  InvalidateLookups(model);
}
