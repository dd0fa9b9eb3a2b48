#include "meshcalc/model/connect_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "meshcalc/model/figure_value.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/model_lookups.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the CONNECT.NET reader stops at, per byte.
constexpr uint8_t kBlank = 1;   // space, CR, LF: separators
constexpr uint8_t kAt = 2;      // '@': a block starts
constexpr uint8_t kEquals = 4;  // '=': a figure follows
constexpr uint8_t kFigure = 8;  // digits and '.': the text of a figure
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  t[' '] = t['\r'] = t['\n'] = kBlank;
  t['@'] = kAt;
  t['='] = kEquals;
  t['.'] = kFigure;
  for (int c = '0'; c <= '9'; ++c) t[c] = kFigure;
  return t;
}();

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// ListNumber at text[p]: digits are read here, anything else (white space,
// a sign) by ListNumber itself.
uint16_t SystemNumberAt(const char* text, size_t p) {
  if (!IsDigit(text[p])) return static_cast<uint16_t>(ListNumber(text + p));
  uint32_t value = 0;
  while (IsDigit(text[p])) value = value * 10u + static_cast<uint32_t>(text[p++] - '0');
  return static_cast<uint16_t>(value);
}

// Counts of '@' and '=' in data[0, length), eight bytes at a time.
struct TextCounts {
  size_t blocks = 0;
  size_t links = 0;
};

// Bytes of word equal to the byte of pattern (a byte repeated eight times).
uint64_t CountEqualBytes(uint64_t word, uint64_t pattern) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t x = word ^ pattern;
  const uint64_t nonzero = ((x & kLow7) + kLow7) | x;  // high bit: byte differs
  return (((~nonzero & kHigh) >> 7) * 0x0101010101010101ull) >> 56;
}

void CountText(const char* data, size_t length, TextCounts* counts) {
  constexpr uint64_t kAt = 0x0101010101010101ull * '@';
  constexpr uint64_t kEquals = 0x0101010101010101ull * '=';
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    counts->blocks += CountEqualBytes(word, kAt);
    counts->links += CountEqualBytes(word, kEquals);
  }
  for (; i < length; ++i) {
    counts->blocks += data[i] == '@';
    counts->links += data[i] == '=';
  }
}

// Empties the table and makes room for every entry and connection, so
// that no table grows while the text is parsed: one entry per '@', at most
// one connection per '='.
void SizeConnectTable(const TextCounts& counts, NetworkModel* model) {
  model->connect_table.clear();
  model->connect_neighbors.clear();
  model->connect_costs.clear();
  model->connect_table.reserve(counts.blocks + 2);
  model->connect_neighbors.reserve(counts.links);
  model->connect_costs.reserve(counts.links);
}

// Points every entry's views at its own stretch of the two arrays: the
// entries' connections lie back to back in entry order.
void ViewConnections(NetworkModel* model) {
  size_t first = 0;
  for (ConnectEntry& entry : model->connect_table) {
    const size_t count = entry.neighbors.size();
    entry.neighbors = std::span<uint16_t>(model->connect_neighbors.data() + first, count);
    entry.costs = std::span<float>(model->connect_costs.data() + first, count);
    first += count;
  }
}

// The parse in one sweep over whole blocks data[p, end): data[p] is
// the '@' of the first, and data[end] is the '@' of a block that follows
// or, at the end of the file (file_end), the NUL after it. Figures are
// read without strtod where that gives the same float, links priced from
// the link classes, and the look-ahead for a block without '=' is made
// only for the file's last block (only there can it end the table).
void ParseBlocks(const char* data, size_t p, size_t end, bool file_end,
                 const std::vector<uint32_t>& classes, NetworkModel* model) {
  while (p < end) {
    ++p;
    const size_t start = p;
    const uint16_t system = SystemNumberAt(data, p);
    const uint32_t from_class = classes[system];
    const size_t first = model->connect_neighbors.size();
    for (;;) {
      while (p < end && !(kClass[Byte(data[p])] & (kBlank | kAt))) ++p;
      while (p < end && (kClass[Byte(data[p])] & kBlank)) ++p;
      if (p >= end || data[p] == '@') break;
      const uint16_t neighbor = SystemNumberAt(data, p);
      while (p < end && IsDigit(data[p])) ++p;  // no stop among the digits
      while (p < end && !(kClass[Byte(data[p])] & (kBlank | kAt | kEquals))) ++p;
      if (p < end && data[p] == '=') {
        ++p;
        const float figure = FigureValue(data + p, end - p);
        while (p < end && (kClass[Byte(data[p])] & kFigure)) ++p;
        const float scaled = figure * 216.0f;
        const float speed = static_cast<float>(LinkSpeedOfClasses(from_class, classes[neighbor]));
        model->connect_neighbors.push_back(neighbor);
        model->connect_costs.push_back(scaled / speed);
      }
    }
    if (p >= end && file_end && std::memchr(data + start, '=', end - start) == nullptr) break;
    CloseConnectEntry(system, first, model);
  }
}

// The text through a window of window bytes (grown when one block does
// not fit): a first sweep counts, a second parses whole blocks, so that
// only the window, not the whole text, is held in memory. read_at(at,
// buffer, count) gives up to count bytes of the text from offset at, as
// PlatformReadAt does (0 at the end).
template <typename ReadAt>
void ParseInPieces(ReadAt read_at, size_t window, NetworkModel* model) {
  std::vector<char> buffer(window + 1);
  TextCounts counts;
  for (int64_t at = 0;;) {
    const int64_t got = read_at(at, buffer.data(), window);
    if (got <= 0) break;
    CountText(buffer.data(), static_cast<size_t>(got), &counts);
    at += got;
  }
  SizeConnectTable(counts, model);
  const std::vector<uint32_t>& classes = LinkClasses(model);

  size_t held = 0;        // bytes in buffer
  bool started = false;   // the first '@' has been seen
  for (int64_t at = 0;;) {
    const int64_t got = read_at(at, buffer.data() + held, buffer.size() - 1 - held);
    const bool file_end = got <= 0;
    if (!file_end) {
      at += got;
      held += static_cast<size_t>(got);
    }
    char* const data = buffer.data();
    size_t p = 0;
    if (!started) {
      const void* at_sign = std::memchr(data, '@', held);
      if (at_sign == nullptr) {
        held = 0;  // text before the first '@' is ignored
        if (file_end) break;
        continue;
      }
      p = static_cast<size_t>(static_cast<const char*>(at_sign) - data);
      started = true;
    }
    if (file_end) {
      data[held] = '\0';
      ParseBlocks(data, p, held, true, classes, model);
      break;
    }
    // Parse up to the last '@' held: every block before it is whole.
    size_t cut = held;
    while (cut > p + 1 && data[cut - 1] != '@') --cut;
    if (cut <= p + 1) {  // one block fills the window: widen it
      if (p > 0) {
        std::memmove(data, data + p, held - p);
        held -= p;
      }
      if (held == buffer.size() - 1) buffer.resize(2 * buffer.size());
      continue;
    }
    --cut;
    ParseBlocks(data, p, cut, false, classes, model);
    std::memmove(data, data + cut, held - cut);
    held -= cut;
  }
}

// The file through a window of window bytes; false when it cannot be opened.
bool ReadConnectNetInPieces(const std::string& path, size_t window, NetworkModel* model) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return false;
  ParseInPieces(
      [handle](int64_t at, char* buffer, size_t count) {
        return PlatformReadAt(handle, at, buffer, count);
      },
      window, model);
  CloseFile(handle);
  return true;
}

}  // namespace

// Ends the entry whose connections start at first. Its views are set for
// good by ViewConnections once every entry is made.
void CloseConnectEntry(uint16_t system, size_t first, NetworkModel* model) {
  const size_t count = model->connect_neighbors.size() - first;
  ConnectEntry entry;
  entry.system = system;
  entry.neighbors = std::span<uint16_t>(model->connect_neighbors.data() + first, count);
  entry.costs = std::span<float>(model->connect_costs.data() + first, count);
  model->connect_table.push_back(entry);
}

void FinishConnectTable(NetworkModel* model) {
  ViewConnections(model);
  model->has_connect_table = true;
  InvalidateLookups(model);
}

void NoConnectTable(NetworkModel* model) {
  model->connect_table.clear();
  model->connect_neighbors.clear();
  model->connect_costs.clear();
  model->has_connect_table = false;
  InvalidateLookups(model);
  ProgressLine("Cannot read CONNECT.NET");
}

void ParseConnectNet(const std::string& text, NetworkModel* model) {
  TextCounts counts;
  CountText(text.data(), text.size(), &counts);
  SizeConnectTable(counts, model);
  const size_t p = text.find('@');
  if (p != std::string::npos) {
    ParseBlocks(text.c_str(), p, text.size(), true, LinkClasses(model), model);
  }
  FinishConnectTable(model);
}

void ReadConnectNet(NetworkModel* model) {
  ReadConnectNetWindow(model, kConnectWindow);
}

void ReadConnectNetWindow(NetworkModel* model, size_t window) {
  ProgressLine("Reading CONNECT.NET");
  const std::string path = ConnectionListName(model->directory);
  if (!ReadConnectNetInPieces(path, window, model)) {
    NoConnectTable(model);
    return;
  }
  FinishConnectTable(model);
}

void ParseConnectNetInPieces(const std::string& text, NetworkModel* model, size_t window) {
  ParseInPieces(
      [&text](int64_t at, char* buffer, size_t count) -> int64_t {
        const size_t from = std::min(static_cast<size_t>(at), text.size());
        const size_t n = std::min(count, text.size() - from);
        if (n > 0) std::memcpy(buffer, text.data() + from, n);
        return static_cast<int64_t>(n);
      },
      window, model);
  FinishConnectTable(model);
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
