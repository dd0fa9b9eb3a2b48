#include "meshcalc/model/system_list.h"

#include <array>
#include <cstring>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/node_sort.h"

namespace {

// Keeps the last record of each system number in slots, a table of 65536
// entries that is -1 wherever no record of the buffer has that number; the
// finder leaves it so, resetting only the entries of the buffer's records.
class SlotFinder final : public RecordFinder {
 public:
  SlotFinder(const std::vector<NodeRecord>& buffer, std::vector<int32_t>* slots)
      : buffer_(buffer), last_(*slots) {
    if (last_.size() != 65536) last_.assign(65536, -1);
    for (size_t i = 0; i < buffer.size(); ++i) last_[buffer[i].system] = static_cast<int32_t>(i);
  }
  ~SlotFinder() override {
    for (const NodeRecord& r : buffer_) last_[r.system] = -1;
  }
  SlotFinder(const SlotFinder&) = delete;
  SlotFinder& operator=(const SlotFinder&) = delete;

  int32_t Find(uint16_t system) const override { return last_[system]; }

  void Moved(int32_t i, uint16_t old_system, uint16_t system) override {
    if (old_system != system && last_[old_system] == i) last_[old_system] = -1;
    if (last_[system] < i) last_[system] = i;
  }

 private:
  const std::vector<NodeRecord>& buffer_;
  std::vector<int32_t>& last_;
};

// True when a byte of word equals c.
bool HasByte(uint64_t word, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t x = word ^ (kOnes * static_cast<uint8_t>(c));
  return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

// SystemFlagOf of every byte.
const std::array<uint16_t, 256>& FlagTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = SystemFlagOf(static_cast<char>(c));
    return t;
  }();
  return table;
}

// The bytes the reader acts on: the token characters and the line ends.
const std::array<bool, 256>& ActingBytes() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = SystemFlagOf(static_cast<char>(c)) != 0;
    for (char c : {'@', '*', '"', '#', ':', '.', '\r', '\n'}) t[static_cast<uint8_t>(c)] = true;
    return t;
  }();
  return table;
}

void StartRecord(NodeRecord* r, uint16_t system, int n, uint16_t this_system,
                 uint8_t* my_group) {
  *r = NodeRecord{};
  r->system = system;
  r->speed = 300;
  r->route = kNoRoute;
  if (n > 0) r->group = static_cast<uint8_t>(n % 256);
  if (system == this_system) {
    r->route = static_cast<int16_t>(this_system);
    r->hops = 0;
    if (n >= 1 && n <= 253) *my_group = static_cast<uint8_t>(n);
  } else {
    r->hops = kUnreachedHops;
  }
}

// Copies up to width characters from text[*i] until a stop character, then
// passes over one more character. Returns true when the text was cut at
// width with more of it left (the stop character not reached).
bool TakeText(const std::string& text, size_t* i, size_t width, bool stop_at_cr,
              char stop, char* out) {
  size_t j = *i;
  size_t k = 0;
  auto stops = [&](char c) { return c == stop || (stop_at_cr && c == '\r'); };
  while (j < text.size() && k < width && !stops(text[j])) {
    if (out != nullptr) out[k] = text[j];
    ++k;
    ++j;
  }
  if (out != nullptr) out[k] = '\0';
  const bool cut = k == width && j < text.size() && !stops(text[j]);
  *i = j + 1;
  return cut;
}

}  // namespace

std::string SystemListFileName(const std::string& directory, int n) {
  if (n == kWholeSystemList) return SystemListName("");
  if (n >= 1 && n <= 255) {
    const std::string hex = SystemListHexPartName("", n);
    if (FileExists(directory + hex)) return hex;
  }
  return SystemListPartName("", n);
}

int32_t CountSystemListText(const std::string& text) {
  int32_t count = 0;
  bool quoted = false;
  auto step = [&](char c) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\r' || c == '\n') {
      quoted = false;
    } else if (c == '@' && !quoted) {
      ++count;
    }
  };
  // Eight bytes at a time: a word without a quote, CR, LF or '@' changes
  // nothing.
  const char* data = text.data();
  const size_t length = text.size();
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (!HasByte(word, '"') && !HasByte(word, '\r') && !HasByte(word, '\n') &&
        !HasByte(word, '@')) {
      continue;
    }
    for (size_t k = 0; k < 8; ++k) step(data[i + k]);
  }
  for (; i < length; ++i) step(data[i]);
  return count;
}

int32_t CountSystemListRecords(const NetworkModel& model, int n) {
  const auto text = ReadListFile(model.directory + SystemListFileName(model.directory, n));
  return text ? CountSystemListText(*text) : 0;
}

int32_t ParseSystemList(const std::string& text, int n, uint16_t this_system,
                        uint8_t* my_group, std::vector<NodeRecord>* buffer,
                        std::vector<int32_t>* slots) {
  std::vector<int32_t> own_slots;
  SlotFinder finder(*buffer, slots != nullptr ? slots : &own_slots);
  return ParseSystemListWith(text, n, this_system, my_group, buffer, &finder);
}

int32_t ParseSystemListWith(const std::string& text, int n, uint16_t this_system,
                            uint8_t* my_group, std::vector<NodeRecord>* buffer,
                            RecordFinder* finder) {
  int32_t stamp = 0;
  size_t i = 0;
  if (!text.empty() && text[0] == '~') {
    stamp = ListNumber(text.c_str() + 1);
    while (i < text.size() && text[i] != '\n') ++i;
    ++i;
  }
  const std::array<uint16_t, 256>& flag_of = FlagTable();
  int32_t current = -1;
  // After a name cut at 39 characters its remaining characters are scanned
  // for tokens, but its closing quote only ends it: taken as an opening
  // quote it would replace the name with the rest of the line.
  bool cut_name_open = false;
  const std::array<bool, 256>& acts = ActingBytes();
  const size_t size = text.size();
  while (i < size) {
    // Bytes that are no token and no line end change nothing: passed over
    // in one run.
    while (i < size && !acts[static_cast<uint8_t>(text[i])]) ++i;
    if (i >= size) break;
    const char c = text[i];
    if (c == '\r' || c == '\n') cut_name_open = false;
    if (c == '"' && cut_name_open) {
      cut_name_open = false;
      ++i;
      continue;
    }
    NodeRecord* r = current >= 0 ? &(*buffer)[current] : nullptr;
    switch (c) {
      case '@': {
        const uint16_t system = static_cast<uint16_t>(ListNumber(text.c_str() + i + 1));
        current = finder->Find(system);
        uint16_t old_system = system;
        if (current < 0) {
          current = static_cast<int32_t>(buffer->size());
          buffer->emplace_back();
        } else {
          old_system = (*buffer)[current].system;
        }
        StartRecord(&(*buffer)[current], system, n, this_system, my_group);
        finder->Moved(current, old_system, system);
        ++i;
        break;
      }
      case '*':
        ++i;
        TakeText(text, &i, 12, false, ' ', r != nullptr ? r->phone : nullptr);
        break;
      case '"':
        ++i;
        cut_name_open = TakeText(text, &i, 39, true, '"', r != nullptr ? r->name : nullptr);
        break;
      case '#':
        if (r != nullptr) r->speed = static_cast<uint16_t>(ListNumber(text.c_str() + i + 1));
        ++i;
        break;
      case ':':
        if (r != nullptr) {
          r->group = static_cast<uint8_t>(ListNumber(text.c_str() + i + 1));
          if (r->system == this_system) *my_group = r->group;
        }
        ++i;
        break;
      case '.':
        if (r != nullptr) {
          const uint16_t old_system = r->system;
          r->system = kDeletedSystem;
          finder->Moved(current, old_system, kDeletedSystem);
        }
        ++i;
        break;
      default:
        if (r != nullptr) r->flags |= flag_of[static_cast<uint8_t>(c)];
        ++i;
        break;
    }
  }
  return stamp;
}

int32_t ReadSystemListFile(NetworkModel* model, int n, std::vector<NodeRecord>* buffer,
                           bool* opened, SystemListParser parse) {
  const std::string name = SystemListFileName(model->directory, n);
  const auto text = ReadListFile(model->directory + name);
  if (opened != nullptr) *opened = text.has_value();
  if (!text) return 0;
  ProgressLine("Reading " + name);
  return parse(*text, n, model->this_system, &model->my_group, buffer, &model->record_slots);
}

std::string FormatSystemListPart(int32_t stamp, const std::vector<NodeRecord>& records) {
  static constexpr struct {
    char c;
    uint16_t bit;
  } kLineFlags[] = {{'<', kFlagLess},   {'|', kFlagBar},        {'>', kFlagGreater},
                    {'!', kFlagBang},   {'$', kFlagDollar},     {'~', kFlagTilde},
                    {'/', kFlagSlash},  {'?', kFlagQuestion},   {'+', kFlagPlus},
                    {'=', kFlagEquals}, {'\\', kFlagBackslash}, {'_', kFlagUnderscore}};
  std::string out = Format("~%d\r\n", stamp);
  char previous[13] = {};
  for (const NodeRecord& r : records) {
    if (r.system == kDeletedSystem) continue;
    char phone[13];
    std::memcpy(phone, r.phone, sizeof phone);
    phone[12] = '\0';
    if (std::strncmp(phone, previous, 3) != 0) out += "\r\n";
    std::memcpy(previous, phone, sizeof previous);
    out += Format("@%-5u ", r.system);
    out += (r.flags & kFlagAmpersand) ? '&' : ' ';
    out += (r.flags & kFlagPercent) ? '%' : ' ';
    out += (r.flags & kFlagCaret) ? '^' : ' ';
    out += ' ';
    out += Format("*%s ", phone);
    if (r.speed == 49664) {
      out += "#115200";
    } else if (r.speed == 33792) {
      out += "#230400";
    } else {
      out += Format("#%-5.5u ", r.speed);
    }
    out += ' ';
    for (const auto& f : kLineFlags) out += (r.flags & f.bit) ? f.c : ' ';
    out += ' ';
    char name[40];
    std::memcpy(name, r.name, sizeof name);
    name[39] = '\0';
    out += Format("\"%s\"\r\n", name);
  }
  return out;
}

bool WriteSystemListPart(const NetworkModel& model, int part, int32_t stamp,
                         const std::vector<NodeRecord>& records) {
  const int handle = ShareOpen(SystemListPartName(model.directory, part),
                               ShareExtra::kCreateTruncate);
  if (handle < 1) return false;
  const std::string text = FormatSystemListPart(stamp, records);
  const int64_t written = PlatformWrite(handle, text.data(), text.size());
  CloseFile(handle);
  return written == static_cast<int64_t>(text.size());
}

namespace {

// The merged part written over the part held open: written from the start,
// then cut to its length.
bool RewriteHeldPart(int handle, int32_t stamp, const std::vector<NodeRecord>& records) {
  const std::string text = FormatSystemListPart(stamp, records);
  return PlatformWriteAt(handle, 0, text.data(), text.size()) ==
             static_cast<int64_t>(text.size()) &&
         PlatformTruncate(handle, static_cast<int64_t>(text.size()));
}

// Merges the delta of part n into it. The delta and the part the merge is
// written to are held deny-all from before the delta is read until it is
// deleted: an append to the delta (mailsort storing one that has just
// arrived) or a new part put in the old one's place waits for the merge
// and lands after it, instead of falling between the read and the delete
// and being lost or overwritten. meshcalc's opens do not wait: when either
// is locked, false is returned with nothing read or changed, and the part
// is read as it stands with its delta kept for the next run.
bool MergeHeldDelta(NetworkModel* model, int n, SystemListParser parse) {
  const std::string& dir = model->directory;
  const int delta_n = n + kDeltaOffset;
  const std::string delta_path = dir + SystemListFileName(dir, delta_n);
  if (!PlatformFileExists(delta_path)) return false;
  const int delta = ShareOpen(delta_path);
  if (delta < 1 && LastOpenError() == OpenError::kDenied) return false;
  const std::string target_path = SystemListPartName(dir, n);
  const bool target_existed = PlatformFileExists(target_path);
  int target = -1;
  if (delta >= 1) {
    target = ShareOpen(target_path, ShareExtra::kCreate);
    if (target < 1 && LastOpenError() == OpenError::kDenied) {
      CloseFile(delta);
      return false;
    }
  }
  std::vector<NodeRecord>& buffer = model->part_buffer;
  // The part is read through the held handle when it is the file written;
  // under another spelling of its number it is read as any list file.
  const std::string part_name = SystemListFileName(dir, n);
  int32_t stamp = 0;
  FileIdentity read_file, held_file;
  const bool read_is_target = target >= 1 && PlatformIdentifyPath(dir + part_name, &read_file) &&
                              PlatformIdentifyOpen(target, &held_file) &&
                              read_file.device == held_file.device &&
                              read_file.inode == held_file.inode;
  if (read_is_target) {
    if (target_existed) {
      ProgressLine("Reading " + part_name);
      stamp = parse(ReadOpenListFile(target), n, model->this_system, &model->my_group, &buffer,
                    &model->record_slots);
    }
  } else {
    stamp = ReadSystemListFile(model, n, &buffer, nullptr, parse);
  }
  bool merged = false;
  if (delta >= 1) {
    const std::string delta_text = ReadOpenListFile(delta);
    if (CountSystemListText(delta_text) > 0) {
      ProgressLine("Reading " + SystemListFileName(dir, delta_n));
      parse(delta_text, delta_n, model->this_system, &model->my_group, &buffer,
            &model->record_slots);
      merged = true;
    }
  }
  SortPartBuffer(&buffer);
  // An unreadable delta, or a merge that cannot be written, keeps the delta.
  bool keep_delta = delta < 1;
  if (merged && !(target >= 1 && RewriteHeldPart(target, stamp, buffer))) keep_delta = true;
  // A part created only to be held is not left behind empty.
  if (!merged && !target_existed && target >= 1) PlatformDelete(target_path);
  if (!keep_delta) PlatformDelete(delta_path);
  CloseFile(target);
  CloseFile(delta);
  return true;
}

}  // namespace

void LoadSystemListPart(NetworkModel* model, int n, SystemListParser parse) {
  std::vector<NodeRecord>& buffer = model->part_buffer;
  buffer.clear();
  if (n <= 0 || !MergeHeldDelta(model, n, parse)) {
    buffer.clear();
    ReadSystemListFile(model, n, &buffer, nullptr, parse);
    SortPartBuffer(&buffer);
  }
  for (const NodeRecord& r : buffer) {
    if (r.system != kDeletedSystem) model->node_table.push_back(r);
  }
  InvalidateLookups(model);
}
