#include "tools/netmap/network_map.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "common/log_console.h"

namespace {

// Text for inside a DOT string: quotes and backslashes escaped, bytes
// outside printable ASCII left out.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') out += '\\';
    if (c >= 0x20 && c < 0x7F) out += ch;
  }
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + Escaped(text) + "\""; }

std::string NodeId(uint16_t system) { return Format("\"@%u\"", system); }

// The quoted label: the system number, and the name below it.
std::string Label(const NodeRecord& n) {
  std::string label = Format("\"@%u", n.system);
  const std::string name(n.name, strnlen(n.name, sizeof n.name));
  if (!name.empty()) label += "\\n" + Escaped(name);
  return label + "\"";
}

// The most systems one column of the map holds.
constexpr size_t kColumnHeight = 24;

bool Routed(const NodeRecord& n) { return n.route != kNoRoute && n.hops != kUnreachedHops; }

}  // namespace

std::vector<NodeRecord> DecodeRoutingDatabase(const std::string& bytes) {
  std::vector<NodeRecord> nodes;
  for (size_t at = 0; at + kNodeRecordSize <= bytes.size(); at += kNodeRecordSize) {
    nodes.push_back(DecodeNodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
  }
  return nodes;
}

std::string NetworkMapDot(const std::vector<NodeRecord>& nodes, const std::string& title) {
  // A system listed twice is drawn once, from its first record.
  std::map<uint16_t, const NodeRecord*> by_system;
  for (const NodeRecord& n : nodes) by_system.emplace(n.system, &n);
  std::map<int, std::vector<const NodeRecord*>> rings;  // hop count -> systems
  std::vector<const NodeRecord*> unreachable;
  for (const auto& [system, n] : by_system) {
    if (Routed(*n)) {
      rings[n->hops].push_back(n);
    } else {
      unreachable.push_back(n);
    }
  }

  std::string dot = "digraph network {\n";
  dot += "  label=" + Quoted(title) + ";\n  labelloc=t;\n  rankdir=LR;\n  ranksep=1.2;\n  nodesep=0.08;\n";
  dot += "  node [shape=box, style=\"rounded,filled\", fillcolor=white, fontname=Helvetica];\n";
  dot += "  edge [color=gray40];\n";
  // One column per hop count, left to right; a hop count with many systems
  // gets several columns side by side, each holding the systems of a few
  // routes, so that a big network stays readable. Invisible edges between
  // the first systems of neighbouring columns keep the columns in order.
  std::string previous_column_head;
  for (auto& [hops, members] : rings) {
    std::stable_sort(members.begin(), members.end(), [](const NodeRecord* a, const NodeRecord* b) {
      return a->route < b->route;
    });
    for (size_t first = 0; first < members.size(); first += kColumnHeight) {
      const size_t column = first / kColumnHeight;
      dot += column == 0 ? Format("  subgraph ring%d {\n    rank=same;\n", hops)
                         : Format("  subgraph ring%d_%zu {\n    rank=same;\n", hops, column);
      const size_t end = std::min(members.size(), first + kColumnHeight);
      for (size_t i = first; i < end; ++i) {
        const NodeRecord* n = members[i];
        std::string style;
        if (hops == 0) style = ", fillcolor=gold, penwidth=2";
        if (hops == 1) style = ", fillcolor=lightblue";
        dot += "    " + NodeId(n->system) + " [label=" + Label(*n) + style + "];\n";
      }
      dot += "  }\n";
      const std::string head = NodeId(members[first]->system);
      if (!previous_column_head.empty()) {
        dot += "  " + previous_column_head + " -> " + head + " [style=invis];\n";
      }
      previous_column_head = head;
    }
  }
  if (!unreachable.empty()) {
    dot += "  subgraph cluster_unreachable {\n    label=\"no route\";\n    color=red;\n";
    for (const NodeRecord* n : unreachable) {
      dot += "    " + NodeId(n->system) + " [label=" + Label(*n) +
             ", fillcolor=mistyrose, color=red];\n";
    }
    dot += "  }\n";
  }
  // Edges: this system to each system it calls, and the system mail leaves
  // through to every system further away.
  uint16_t here = 0;
  bool have_here = false;
  for (const auto& [system, n] : by_system) {
    if (Routed(*n) && n->hops == 0) {
      here = system;
      have_here = true;
    }
  }
  for (const auto& [system, n] : by_system) {
    if (!Routed(*n) || n->hops == 0) continue;
    const uint16_t from = n->hops == 1 ? here : static_cast<uint16_t>(n->route);
    if (n->hops == 1 && !have_here) continue;
    dot += "  " + NodeId(from) + " -> " + NodeId(system) + ";\n";
  }
  return dot + "}\n";
}
