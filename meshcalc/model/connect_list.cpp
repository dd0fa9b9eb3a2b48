#include "meshcalc/model/connect_list.h"

#include <cstdlib>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/model/figure_value.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/model_lookups.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ListNumber at text[p]: digits are read here, anything else (white space,
// a sign) by ListNumber itself.
uint16_t SystemNumberAt(const char* text, size_t p) {
  if (!IsDigit(text[p])) return static_cast<uint16_t>(ListNumber(text + p));
  uint32_t value = 0;
  while (IsDigit(text[p])) value = value * 10u + static_cast<uint32_t>(text[p++] - '0');
  return static_cast<uint16_t>(value);
}

// Room for every entry and connection, so that no table grows (and no
// entry's view moves) while the text is parsed: one entry per '@', at most
// one connection per '='.
void SizeConnectTable(const std::string& text, NetworkModel* model) {
  size_t blocks = 0;
  size_t links = 0;
  for (char c : text) {
    blocks += c == '@';
    links += c == '=';
  }
  model->connect_table.clear();
  model->connect_neighbors.clear();
  model->connect_costs.clear();
  model->connect_table.reserve(blocks + 2);
  model->connect_neighbors.reserve(links);
  model->connect_costs.reserve(links);
}

// Ends the entry whose connections start at first.
void CloseEntry(uint16_t system, size_t first, NetworkModel* model) {
  const size_t count = model->connect_neighbors.size() - first;
  ConnectEntry entry;
  entry.system = system;
  entry.neighbors = std::span<uint16_t>(model->connect_neighbors.data() + first, count);
  entry.costs = std::span<float>(model->connect_costs.data() + first, count);
  model->connect_table.push_back(entry);
}

// The parse as the format describes it, step by step: strtod for every
// figure and LinkSpeed for every link.
void ParseConnectNetLiteral(const std::string& text, NetworkModel* model) {
  const size_t end = text.size();
  size_t p = text.find('@');
  if (p == std::string::npos) p = end;
  while (p < end) {
    ++p;
    size_t next = p;
    size_t items = 0;
    while (next < end && text[next] != '@') items += text[next++] == '=';
    if (items == 0 && next == end) break;
    const uint16_t system = static_cast<uint16_t>(ListNumber(text.c_str() + p));
    const size_t first = model->connect_neighbors.size();
    for (;;) {
      while (p < end && !IsBlank(text[p]) && text[p] != '@') ++p;
      while (p < end && IsBlank(text[p])) ++p;
      if (p >= end || text[p] == '@') break;
      const uint16_t neighbor = static_cast<uint16_t>(ListNumber(text.c_str() + p));
      while (p < end && text[p] != '=' && !IsBlank(text[p]) && text[p] != '@') ++p;
      if (p < end && text[p] == '=') {
        ++p;
        const float figure = FigureValueByStrtod(text.data() + p, end - p);
        while (p < end && (IsDigit(text[p]) || text[p] == '.')) ++p;
        const float scaled = figure * 216.0f;
        const float speed = static_cast<float>(LinkSpeed(model, system, neighbor));
        model->connect_neighbors.push_back(neighbor);
        model->connect_costs.push_back(scaled / speed);
      }
    }
    CloseEntry(system, first, model);
  }
}

// The same parse in one sweep: figures read without strtod where that
// gives the same float, links priced from the link classes, and the
// look-ahead for a block without '=' made only for the last block (only
// there can it end the table).
void ParseConnectNetFast(const std::string& text, NetworkModel* model) {
  const std::vector<uint32_t>& classes = LinkClasses(model);
  const char* const data = text.c_str();
  const size_t end = text.size();
  size_t p = text.find('@');
  if (p == std::string::npos) p = end;
  while (p < end) {
    ++p;
    const size_t start = p;
    const uint16_t system = SystemNumberAt(data, p);
    const uint32_t from_class = classes[system];
    const size_t first = model->connect_neighbors.size();
    for (;;) {
      while (p < end && !IsBlank(data[p]) && data[p] != '@') ++p;
      while (p < end && IsBlank(data[p])) ++p;
      if (p >= end || data[p] == '@') break;
      const uint16_t neighbor = SystemNumberAt(data, p);
      while (p < end && data[p] != '=' && !IsBlank(data[p]) && data[p] != '@') ++p;
      if (p < end && data[p] == '=') {
        ++p;
        const float figure = FigureValue(data + p, end - p);
        while (p < end && (IsDigit(data[p]) || data[p] == '.')) ++p;
        const float scaled = figure * 216.0f;
        const float speed = static_cast<float>(LinkSpeedOfClasses(from_class, classes[neighbor]));
        model->connect_neighbors.push_back(neighbor);
        model->connect_costs.push_back(scaled / speed);
      }
    }
    if (p >= end && text.find('=', start) == std::string::npos) break;
    CloseEntry(system, first, model);
  }
}

}  // namespace

void ParseConnectNet(const std::string& text, NetworkModel* model) {
  SizeConnectTable(text, model);
  if (model->literal) {
    ParseConnectNetLiteral(text, model);
  } else {
    ParseConnectNetFast(text, model);
  }
  model->has_connect_table = true;
  InvalidateLookups(model);
}

void ReadConnectNet(NetworkModel* model) {
  ProgressLine("Reading CONNECT.NET");
  const auto text = ReadListFile(ConnectionListName(model->directory));
  if (!text) {
    model->connect_table.clear();
    model->connect_neighbors.clear();
    model->connect_costs.clear();
    model->has_connect_table = false;
    InvalidateLookups(model);
    ProgressLine("Cannot read CONNECT.NET");
    return;
  }
  ParseConnectNet(*text, model);
}

std::string ConnectPartFileName(const std::string& directory, int n) {
  if (n == -1) return ConnectionListName("");
  if (n >= 0 && n <= 255) {
    const std::string hex = ConnectionListHexPartName("", n);
    if (FileExists(directory + hex)) return hex;
  }
  return ConnectionListPartName("", n);
}

PartListSlot ParseConnectPart(const std::string& text) {
  PartListSlot slot;
  size_t p = 0;
  if (!text.empty() && text[0] == '~') {
    while (p < text.size() && text[p] != '\n') ++p;
    ++p;
  }
  p = text.find('@', p < text.size() ? p : text.size());
  std::vector<uint16_t> numbers;
  while (p != std::string::npos && p < text.size()) {
    ++p;
    numbers.clear();
    while (p < text.size() && text[p] != '@') {
      if (!IsDigit(text[p])) {
        ++p;
        continue;
      }
      uint32_t value = 0;
      while (p < text.size() && IsDigit(text[p])) value = value * 10u + static_cast<uint32_t>(text[p++] - '0');
      numbers.push_back(static_cast<uint16_t>(value));
    }
    // Word 0 holds the count of words, so a block keeps at most 65534
    // numbers; the rest of a larger block is dropped.
    if (numbers.size() > 65534) numbers.resize(65534);
    slot.entries.push_back(static_cast<uint32_t>(slot.words.size()));
    slot.words.push_back(static_cast<uint16_t>(numbers.size() + 1));
    if (numbers.empty()) slot.words.push_back(0);  // no key: matches nothing listed
    slot.words.insert(slot.words.end(), numbers.begin(), numbers.end());
  }
  return slot;
}

bool ReadConnectPart(NetworkModel* model, int n, PartListSlot* slot) {
  const std::string name = ConnectPartFileName(model->directory, n);
  const auto text = ReadListFile(model->directory + name);
  if (!text) {
    *slot = PartListSlot{};
    return false;
  }
  ProgressLine("Reading " + name);
  *slot = ParseConnectPart(*text);
  return true;
}

void LoadConnectPart(NetworkModel* model, int n) {
  PartListSlot slot;
  if (ReadConnectPart(model, n, &slot)) model->part_lists.push_back(std::move(slot));
  InvalidateLookups(model);
}
