// The list readers: the system list with the backward record search, and
// CONNECT.NET step by step.
#include "common/file_names.h"
#include "common/log_console.h"
#include "meshcalc/model/connect_list.h"
#include "meshcalc/model/figure_value.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/reference/reference_model.h"
#include "meshcalc/model/system_list.h"

namespace reference {

namespace {

// Finds the last record of a number by scanning the buffer backwards.
class BackwardFinder final : public RecordFinder {
 public:
  // Holds a reference to the buffer, so it sees records the parse adds or changes, and must not
  // outlive it.
  explicit BackwardFinder(const std::vector<NodeRecord>& buffer) : buffer_(buffer) {}
  int32_t Find(uint16_t system) const override {
    // The i-- > 0 test stops after index 0 and never enters on an empty buffer. The last matching
    // record is found first.
    for (size_t i = buffer_.size(); i-- > 0;) {
      if (buffer_[i].system == system) return static_cast<int32_t>(i);
    }
    return -1;
  }
  // Nothing to update on a move, since every Find scans the buffer afresh.
  void Moved(int32_t, uint16_t, uint16_t) override {}

 private:
  const std::vector<NodeRecord>& buffer_;
};

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ParseSystemList(const std::string& text, int n, uint16_t this_system,
                        uint8_t* my_group, std::vector<NodeRecord>* buffer,
                        std::vector<int32_t>*) {
  BackwardFinder finder(*buffer);
  return ParseSystemListWith(text, n, this_system, my_group, buffer, &finder);
}

void ParseConnectNet(const std::string& text, NetworkModel* model) {
  // Clears the three tables so that a second parse does not append to the first.
  model->connect_table.clear();
  model->connect_neighbors.clear();
  model->connect_costs.clear();
  const size_t end = text.size();
  // Text before the first '@' is skipped. With no '@' at all, the loop never runs and only
  // FinishConnectTable is called.
  size_t p = text.find('@');
  if (p == std::string::npos) p = end;
  while (p < end) {
    ++p;
    size_t next = p;
    size_t items = 0;
    while (next < end && text[next] != '@') items += text[next++] == '=';
    // An entry without any '=' stops the parse only when it is the last one. Earlier entries still
    // reach CloseConnectEntry.
    if (items == 0 && next == end) break;
    const uint16_t system = static_cast<uint16_t>(ListNumber(text.c_str() + p));
    const size_t first = model->connect_neighbors.size();
    for (;;) {
      while (p < end && !IsBlank(text[p]) && text[p] != '@') ++p;
      while (p < end && IsBlank(text[p])) ++p;
      if (p >= end || text[p] == '@') break;
      const uint16_t neighbor = static_cast<uint16_t>(ListNumber(text.c_str() + p));
      while (p < end && text[p] != '=' && !IsBlank(text[p]) && text[p] != '@') ++p;
      // A neighbor without '=' after it adds no link.
      if (p < end && text[p] == '=') {
        ++p;
        const float figure = FigureValueByStrtod(text.data() + p, end - p);
        while (p < end && (IsDigit(text[p]) || text[p] == '.')) ++p;
        // The cost is the figure times 216 over the link speed: a figure of 1 on a 2400 link gives
        // 216 / 2400 = 0.09.
        const float scaled = figure * 216.0f;
        // LinkSpeed reads node_table, so the node table must be loaded before this parse.
        const float speed = static_cast<float>(reference::LinkSpeed(*model, system, neighbor));
        model->connect_neighbors.push_back(neighbor);
        model->connect_costs.push_back(scaled / speed);
      }
    }
    CloseConnectEntry(system, first, model);
  }
  FinishConnectTable(model);
}

void ReadConnectNet(NetworkModel* model) {
  ProgressLine("Reading CONNECT.NET");
  const auto text = ReadListFile(ConnectionListName(model->directory));
  // When ReadListFile gives no text, the model is left to NoConnectTable.
  if (!text) {
    NoConnectTable(model);
  } else {
    reference::ParseConnectNet(*text, model);
  }
}

}  // namespace reference
