// Both shapes of the connection data. CONNECT.NET is parsed three ways that
// must agree: the reference step-by-step parse (strtod, LinkSpeed per link), the
// one-sweep parse of the whole text, and the windowed read's two sweeps
// through a small window (1 to 64 bytes) of the text. A CONNECT part file's
// entries must lie within its word array.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "fuzz/fuzz_support.h"
#include "meshcalc/model/connect_list.h"
#include "meshcalc/model/node_sort.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

bool SameTable(const NetworkModel& a, const NetworkModel& b) {
  if (a.connect_table.size() != b.connect_table.size()) return false;
  if (a.has_connect_table != b.has_connect_table) return false;
  for (size_t i = 0; i < a.connect_table.size(); ++i) {
    const ConnectEntry& x = a.connect_table[i];
    const ConnectEntry& y = b.connect_table[i];
    if (x.system != y.system || x.neighbors.size() != y.neighbors.size()) return false;
    if (x.costs.size() != x.neighbors.size() || y.costs.size() != y.neighbors.size()) return false;
    for (size_t k = 0; k < x.neighbors.size(); ++k) {
      if (x.neighbors[k] != y.neighbors[k]) return false;
      if (std::memcmp(&x.costs[k], &y.costs[k], sizeof(float)) != 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader in(data, size);
  SetQuiet(true);
  std::vector<NodeRecord> nodes(in.Byte() % 8);
  for (NodeRecord& r : nodes) {
    r.system = in.Word();
    r.speed = in.Word();
    r.flags = in.Word();
  }
  const size_t window = 1 + in.Byte() % 64;
  const std::string text = in.Rest();
  // The three models live across inputs, as a model lives across the files
  // of a run (and their 64K-entry indexes are not made anew for each input);
  // each gets the input's systems, sorted as the loaders leave them.
  static NetworkModel literal, sweep, windowed;
  for (NetworkModel* model : {&literal, &sweep, &windowed}) {
    model->directory = fuzzing::ScratchDirectory();
    model->node_table = nodes;
    SortNodeTable(model);
    InvalidateLookups(model);
  }

  reference::ParseConnectNet(text, &literal);
  ParseConnectNet(text, &sweep);
  fuzzing::Check(SameTable(literal, sweep), "the sweep parse equals the literal parse");

  ParseConnectNetInPieces(text, &windowed, window);
  fuzzing::Check(SameTable(sweep, windowed), "the windowed read equals the whole-text parse");

  // Entries lie back to back: each takes its L words, and two at least.
  const PartListSlot slot = ParseConnectPart(text);
  size_t next = 0;
  for (const uint32_t e : slot.entries) {
    fuzzing::Check(e == next && e < slot.words.size(), "part entries lie back to back");
    const size_t used = slot.words[e];
    fuzzing::Check(used >= 1, "a part entry counts its own count word");
    next = e + (used < 2 ? 2 : used);
  }
  fuzzing::Check(next == slot.words.size(), "the last part entry ends the words");
  return 0;
}
