#include "meshcalc/model/connect_list.h"

#include <cstdlib>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/model_lookups.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a figure of digits with an optional fraction at text[*p] and moves
// *p past its digits and points. No digits read as 0.
double ReadFigure(const std::string& text, size_t* p) {
  const size_t start = *p;
  size_t end = start;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
  }
  const std::string figure = text.substr(start, end - start);
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) ++end;
  *p = end;
  return figure.empty() ? 0.0 : std::strtod(figure.c_str(), nullptr);
}

}  // namespace

void ParseConnectNet(const std::string& text, NetworkModel* model) {
  model->connect_table.clear();
  size_t blocks = 0;
  for (char c : text) blocks += c == '@';
  model->connect_table.reserve(blocks + 2);
  const size_t end = text.size();
  size_t p = text.find('@');
  if (p == std::string::npos) p = end;
  while (p < end) {
    ++p;
    size_t next = p;
    size_t items = 0;
    while (next < end && text[next] != '@') items += text[next++] == '=';
    if (items == 0 && next == end) break;
    ConnectEntry entry;
    entry.system = static_cast<uint16_t>(ListNumber(text.c_str() + p));
    entry.neighbors.reserve(items);
    entry.costs.reserve(items);
    for (;;) {
      while (p < end && !IsBlank(text[p]) && text[p] != '@') ++p;
      while (p < end && IsBlank(text[p])) ++p;
      if (p >= end || text[p] == '@') break;
      const uint16_t neighbor = static_cast<uint16_t>(ListNumber(text.c_str() + p));
      while (p < end && text[p] != '=' && !IsBlank(text[p]) && text[p] != '@') ++p;
      if (p < end && text[p] == '=') {
        ++p;
        const float figure = static_cast<float>(ReadFigure(text, &p));
        const float scaled = figure * 216.0f;
        const float speed = static_cast<float>(LinkSpeed(model, entry.system, neighbor));
        entry.neighbors.push_back(neighbor);
        entry.costs.push_back(scaled / speed);
      }
    }
    model->connect_table.push_back(std::move(entry));
  }
  model->has_connect_table = true;
  InvalidateLookups(model);
}

void ReadConnectNet(NetworkModel* model) {
  ProgressLine("Reading CONNECT.NET");
  const auto text = ReadListFile(model->directory + "CONNECT.NET");
  if (!text) {
    model->connect_table.clear();
    model->has_connect_table = false;
    InvalidateLookups(model);
    ProgressLine("Cannot read CONNECT.NET");
    return;
  }
  ParseConnectNet(*text, model);
}

std::string ConnectPartFileName(const std::string& directory, int n) {
  if (n == -1) return "CONNECT.NET";
  if (n >= 0 && n <= 255) {
    const std::string hex = Format("CONNECT.A%02X", n);
    if (FileExists(directory + hex)) return hex;
  }
  return Format("CONNECT.%d", n);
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
