/*
 * Builds the per-sub network entry table from SUBS.XTR, or from each sub's numeric type when that
 * file is absent. It then adjusts flags and hosts from each network's own files. Entries are first
 * collected with their sub number, then stable-sorted by sub. Each sub's SubExtension records
 * where its contiguous run starts in net_sub_entries and how long it is. FindLocalSub and
 * FindNetSubEntry search that finished table in CurrentMailsort(). The flag and host files reach
 * their entries through FindNetSubEntry, so they only take effect after the entries are placed.
 */
#include "mailsort/subs/net_sub_table.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/subs_xtr_lines.h"
#include "mailsort/core/memory_budget.h"

namespace {

// Sizes counted against the memory budget in LoadNetSubTable's CanHold checks; the vectors hold
// the real types.
constexpr size_t kExtensionBytes = 73;
constexpr size_t kEntryBytes = 20;
// Descriptions are cut to 60 characters and type strings to 7, so "eightchr" is kept as "eightch".
constexpr size_t kMaxDescription = 60;
constexpr size_t kMaxTypeString = 7;

struct PlacedEntry {
  uint32_t sub = 0;
  NetSubEntry entry;
};

uint32_t ReadU32(const std::string& text) { return static_cast<uint32_t>(ReadDecimal(text.c_str())); }
uint16_t ReadU16(const std::string& text) { return static_cast<uint16_t>(ReadDecimal(text.c_str())); }

int FindNetworkByName(const RunValues& run, const std::string& name) {
  for (size_t i = 0; i < run.networks.size(); ++i) {
    if (EqualsIgnoreCase(run.networks[i].net_name, name)) return static_cast<int>(i);
  }
  return -1;
}

// The first run of decimal digits of text, as a 16-bit number; 0 without one.
uint16_t FirstNumber(const std::string& text) {
  // For "host is 88" this gives 88; for "@ 33, or 34" it gives 33, because only the first digit
  // run is read.
  const size_t p = text.find_first_of("0123456789");
  return p == std::string::npos ? 0 : ReadU16(text.substr(p));
}

// The entries of SUBS.XTR, each with its sub; also fills the extensions.
void ParseSubsXtr(const std::string& text, const RunValues& run, MailsortState* state,
                  std::vector<PlacedEntry>* placed) {
  const uint32_t subs = state->subboard_count;
  std::optional<uint32_t> current;
  ForEachTextLine(text, [&](const std::string& line) {
    const std::string rest = line.substr(1);
    switch (line[0]) {
      case '!': {
        const int32_t n = ReadDecimal(rest.c_str());
        // An out-of-range or negative sub number clears current, so every "@", "#" and "$" line up
        // to the next valid "!" is dropped.
        if (n >= 0 && static_cast<uint32_t>(n) < subs) {
          current = static_cast<uint32_t>(n);
        } else {
          current.reset();
        }
        return;
      }
      case '@':
        if (current) state->sub_extensions[*current].description = rest.substr(0, kMaxDescription);
        return;
      case '#':
        if (current) state->sub_extensions[*current].extra_flags = ReadU32(rest);
        return;
      case '$':
        break;
      default:
        return;
    }
    // A "$" line before any valid "!" line is skipped without any console text.
    if (!current) return;
    const SubsXtrEntryLine fields = SplitSubsXtrEntryLine(line);
    const int network = FindNetworkByName(run, fields.network);
    // A line with a known network but no type gets the same "Unknown network" text, for example
    // "$NET1" alone.
    if (network < 0 || fields.type.empty()) {
      ConsoleWrite(Format("Unknown network '%s' in SUBS.XTR\n", fields.network.c_str()));
      return;
    }
    PlacedEntry p;
    p.sub = *current;
    p.entry.network = static_cast<uint16_t>(network);
    p.entry.type_string = fields.type.substr(0, kMaxTypeString);
    // A type that reads as a nonzero number is rewritten in plain decimal, so "0012" becomes 12
    // and "12". A word like "chat" reads as 0 and keeps its text.
    p.entry.type_number = ReadU16(p.entry.type_string);
    if (p.entry.type_number != 0) p.entry.type_string = Format("%u", p.entry.type_number);
    p.entry.net_flags = ReadU32(fields.flags);
    p.entry.host = ReadU16(fields.host);
    p.entry.category = ReadU16(fields.category);
    placed->push_back(p);
  });
}

// Numbers separated by blanks, tabs, CR or LF; each names an entry of the
// network whose flag it sets.
void ApplyFlagFile(const std::string& path, int network, uint32_t flag) {
  const std::optional<std::string> text = LoadTableFile(path);
  if (!text) return;
  size_t p = 0;
  while (p < text->size()) {
    const size_t start = text->find_first_not_of(" \t\r\n", p);
    if (start == std::string::npos) break;
    size_t end = text->find_first_of(" \t\r\n", start);
    if (end == std::string::npos) end = text->size();
    // Type 0 and numbers with no entry find nothing and are ignored. Only the first entry of that
    // network and type gets the flag, because FindNetSubEntry returns the first match.
    if (NetSubEntry* e = FindNetSubEntry(network, ReadU16(text->substr(start, end - start)))) {
      e->net_flags |= flag;
    }
    p = end;
  }
}

void ApplyHostTable(const std::string& path, int network) {
  const std::optional<std::string> text = LoadTableFile(path);
  if (!text) return;
  ForEachTextLine(*text, [&](const std::string& line) {
    // The line is copied into a NUL-terminated mutable buffer because NextField and ReadDecimal
    // work on C strings. Leading blanks are stepped over first.
    std::vector<char> bytes(line.begin(), line.end());
    bytes.push_back('\0');
    char* first = bytes.data();
    while (*first == ' ' || *first == '\t') ++first;
    const char* host = NextField(first);
    // A host from this table replaces whatever host SUBS.XTR gave the entry.
    if (NetSubEntry* e = FindNetSubEntry(network, static_cast<uint16_t>(ReadDecimal(first)))) {
      e->host = static_cast<uint16_t>(ReadDecimal(host));
    }
  });
}

}  // namespace

int LoadNetSubTable(const RunValues& run, MailsortState* state) {
  const uint32_t subs = state->subboard_count;
  // Both tables are emptied first, so a memory failure never leaves entries from an earlier load.
  state->sub_extensions.clear();
  state->net_sub_entries.clear();
  if (!CanHold(static_cast<uint64_t>(subs) * kExtensionBytes + 1)) {
    ConsoleWrite(Format("Insufficient memory (%ld bytes) for SUBS.XTR\n",
                        static_cast<long>(subs * kExtensionBytes)));
    return 1;
  }
  state->sub_extensions.assign(subs, SubExtension());

  const std::optional<std::string> xtr = LoadTableFile(NetworkSubsName(run.data_directory));
  uint64_t count = 0;
  if (xtr) {
    // Every "$" line counts, including ones later skipped, so the budget check uses an upper
    // bound.
    ForEachTextLine(*xtr, [&](const std::string& line) { count += line[0] == '$' ? 1 : 0; });
  } else {
    for (uint32_t s = 0; s < subs; ++s) count += SubNumericType(s) != 0 ? 1 : 0;
  }
  // With no entries the load ends here. When SUBS.XTR holds only "!", "@" and "#" lines, its
  // descriptions and flags are never parsed and no network file is read.
  if (count == 0) return 0;
  if (!CanHold(count * kEntryBytes)) {
    ConsoleWrite(Format("Insufficient memory (%ld bytes) for net subs info\n",
                        static_cast<long>(count * kEntryBytes)));
    return 1;
  }

  std::vector<PlacedEntry> placed;
  if (xtr) {
    ParseSubsXtr(*xtr, run, state, &placed);
  } else {
    for (uint32_t s = 0; s < subs; ++s) {
      const uint16_t type = SubNumericType(s);
      const int network = SubNetworkWithoutXtr(s);
      // Subs without a numeric type or whose network index is outside run.networks get no entry.
      if (type == 0 || network < 0 || static_cast<size_t>(network) >= run.networks.size()) continue;
      PlacedEntry p;
      p.sub = s;
      p.entry.network = static_cast<uint16_t>(network);
      p.entry.type_number = type;
      p.entry.type_string = Format("%u", type);
      placed.push_back(p);
    }
  }
  // Each sub's entries lie together, in the order they were given.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedEntry& a, const PlacedEntry& b) { return a.sub < b.sub; });
  for (const PlacedEntry& p : placed) {
    SubExtension& ext = state->sub_extensions[p.sub];
    // Because the sort made each sub's entries adjacent, first_entry taken at its first entry plus
    // entry_count covers exactly its run.
    if (ext.entry_count == 0) ext.first_entry = static_cast<uint32_t>(state->net_sub_entries.size());
    ++ext.entry_count;
    state->net_sub_entries.push_back(p.entry);
  }

  // For each network, ALLOW.NET and SUBS.PUB set flags, then NNALL.NET sets hosts. The loop below
  // reads NN<type>.NET only for entries still without a host.
  for (size_t j = 0; j < run.networks.size(); ++j) {
    const std::string& dir = run.networks[j].net_directory;
    ApplyFlagFile(AllowedSubsName(dir), static_cast<int>(j), kNetFlagAutomatic);
    ApplyFlagFile(PublicSubsName(dir), static_cast<int>(j), kNetFlagPublic);
    ApplyHostTable(AllSubsHostName(dir), static_cast<int>(j));
  }
  // A network's host file of a sub type is read once, however many entries
  // share the type (the hosts found, per network and type).
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> hosts_read;
  for (NetSubEntry& e : state->net_sub_entries) {
    // String types, entries that already have a host, and networks outside run.networks are left
    // as they are.
    if (e.type_number == 0 || e.host != 0 || e.network >= run.networks.size()) continue;
    const std::pair<uint16_t, uint16_t> key(e.network, e.type_number);
    auto found = hosts_read.find(key);
    if (found == hosts_read.end()) {
      const std::optional<std::string> text =
          LoadTableFile(SubHostName(run.networks[e.network].net_directory, e.type_number));
      // A missing file or one without digits is cached as 0 too, so it is not read again for a
      // later entry of the same network and type.
      found = hosts_read.emplace(key, text ? FirstNumber(*text) : 0).first;
    }
    e.host = found->second;
  }
  return 0;
}

int FindLocalSub(int network, uint16_t type_number, const std::string& type_string,
                 const NetSubEntry** entry, std::string* list_path) {
  *entry = nullptr;
  list_path->clear();
  const MailsortState& state = CurrentMailsort();
  // Subs are tried in number order and each sub's entries in table order, so the first match found
  // is returned.
  for (uint32_t s = 0; s < state.sub_extensions.size(); ++s) {
    uint16_t count = 0;
    const NetSubEntry* entries = SubEntries(s, &count);
    for (uint16_t i = 0; i < count; ++i) {
      const NetSubEntry& e = entries[i];
      if (e.network != network) continue;
      const bool by_number = type_number != 0 && e.type_number == type_number;
      const bool by_string = !type_string.empty() && EqualsIgnoreCase(e.type_string, type_string);
      if (!by_number && !by_string) continue;
      *entry = &e;
      *list_path = SubscriberListPath(e);
      return static_cast<int>(s);
    }
  }
  return -1;
}

NetSubEntry* FindNetSubEntry(int network, uint16_t type_number) {
  // Type 0 is what string types carry, so it never matches.
  if (type_number == 0) return nullptr;
  for (NetSubEntry& e : CurrentMailsort().net_sub_entries) {
    if (e.network == network && e.type_number == type_number) return &e;
  }
  return nullptr;
}
