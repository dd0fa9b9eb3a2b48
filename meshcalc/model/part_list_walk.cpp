// Enumeration of the part lists through an index of the entries of each
// key: the entries of the key are visited slot by slot, entry by entry, as a
// walk over every slot and entry would meet them.
#include <algorithm>

#include "meshcalc/model/model_lookups.h"

namespace {

constexpr size_t kSystemNumbers = 65536;

// Slots in use. Only parts that could be read are held, so every slot
// counts (a part without entries included).
size_t UsedSlots(const NetworkModel& model) { return model.part_lists.size(); }

void BuildListIndex(NetworkModel* model) {
  LookupIndex& index = model->index;
  index.list_start.assign(kSystemNumbers + 1, 0);
  const size_t slots = UsedSlots(*model);
  for (size_t s = 0; s < slots; ++s) {
    const PartListSlot& slot = model->part_lists[s];
    for (uint32_t offset : slot.entries) ++index.list_start[slot.words[offset + 1] + 1];
  }
  for (size_t k = 0; k < kSystemNumbers; ++k) index.list_start[k + 1] += index.list_start[k];
  index.list_refs.assign(index.list_start[kSystemNumbers], {0, 0});
  std::vector<uint32_t> fill(index.list_start.begin(), index.list_start.end() - 1);
  for (size_t s = 0; s < slots; ++s) {
    const PartListSlot& slot = model->part_lists[s];
    for (size_t e = 0; e < slot.entries.size(); ++e) {
      const uint16_t key = slot.words[slot.entries[e] + 1];
      index.list_refs[fill[key]++] = {static_cast<uint32_t>(s), static_cast<uint32_t>(e)};
    }
  }
  index.lists_valid = true;
}

int32_t NextListedIndexed(NetworkModel* model) {
  ListCursor& c = model->cursor;
  const LookupIndex& index = model->index;
  const uint32_t end = index.list_start[c.key + 1];
  while (c.position < end) {
    const auto [s, e] = index.list_refs[c.position];
    const PartListSlot& slot = model->part_lists[s];
    const uint16_t* entry = slot.words.data() + slot.entries[e];
    ++c.word;
    if (c.word < entry[0]) return entry[c.word];
    c.word = 1;
    ++c.position;
  }
  return -1;
}

}  // namespace

int32_t FirstListed(NetworkModel* model, uint16_t key) {
  model->cursor = ListCursor{};
  model->cursor.key = key;
  if (!model->index.lists_valid) BuildListIndex(model);
  model->cursor.position = model->index.list_start[key];
  return NextListed(model);
}

int32_t NextListed(NetworkModel* model) {
  if (!model->index.lists_valid) return -1;
  return NextListedIndexed(model);
}

bool IsListed(NetworkModel* model, uint16_t key, uint16_t system) {
  for (int32_t x = FirstListed(model, key); x != -1; x = NextListed(model)) {
    if (x == system) return true;
  }
  return false;
}
