/*
 * Writes the list files of a pseudo-random network described by a NetworkShape, with one seeded
 * generator making every choice in a fixed order. GenerateNetwork first draws the system numbers
 * and deals them round-robin into parts. It then writes the part files and their index, the whole
 * list with its duplicates, any delta files, the connection list in cost or group form, and
 * finally the callout list.
 */
#include "meshcalc/bench/network_generator.h"

#include <algorithm>
#include <vector>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/testing/installation.h"

namespace {

// A small, fully specified generator so that files are the same everywhere.
class Random {
 public:
  // The seed is scrambled before use, and Next is a 32-bit xorshift with shifts 13, 17 and 5.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

// The empty set appears three times among the 17 entries, so a line without flags is drawn three
// times as often as any single flag set.
const char* const kFlagSets[] = {"", "", "", "|", "!", "<", ">", "/", "+", "_", "^",
                                 "%", "&", "|!", "+<", "~$", "=?"};
const unsigned kSpeeds[] = {2400, 9600, 14400, 28800, 57600, 115200, 300};

std::string SystemLine(Random* random, uint16_t system) {
  const char* flags = kFlagSets[random->Below(sizeof kFlagSets / sizeof kFlagSets[0])];
  const unsigned speed = kSpeeds[random->Below(sizeof kSpeeds / sizeof kSpeeds[0])];
  // For example, system 812 at 14400 with flags ! gives @812 *207-555-0042 #14400 ! "System 812".
  // With empty flags, two spaces come before the name.
  return Format("@%u *%03d-555-%04d #%u %s \"System %u\"\r\n", system, 200 + random->Below(20),
                random->Below(10000), speed, flags, system);
}

// A connection figure, mostly the usual "1.25", now and then in another
// form a list may hold.
std::string Figure(Random* random) {
  // Cases 0 to 3 each come up once in 16, and the d.dd form the other twelve times. Examples are
  // "2", ".37", "1.", "0.000123004567" and "1.25".
  switch (random->Below(16)) {
    case 0: return Format("%d", random->Below(4));
    case 1: return Format(".%d", random->Below(100));
    case 2: return Format("%d.", random->Below(4));
    case 3: return Format("%d.%06d%06d", random->Below(3), random->Below(1000000), random->Below(1000000));
    default: return Format("%d.%02d", random->Below(3), random->Below(100));
  }
}

std::string SystemListPart(const std::string& directory, int part, bool hex) {
  return hex && part % 2 == 1 ? SystemListHexPartName(directory, part)
                              : SystemListPartName(directory, part);
}

std::string ConnectionListPart(const std::string& directory, int part, bool hex) {
  return hex && part % 2 == 1 ? ConnectionListHexPartName(directory, part)
                              : ConnectionListPartName(directory, part);
}

}  // namespace

uint16_t GenerateNetwork(const std::string& directory, const NetworkShape& shape) {
  using testing_support::WriteWholeFile;
  Random random(shape.seed);
  // Distinct system numbers over the whole 16-bit range, this system first.
  // System numbers have 16 bits: beyond the first kDistinctSystems, every
  // further system repeats a number already listed (a system listed in
  // several parts), so the list holds as many records as asked for.
  std::vector<uint16_t> systems;
  std::vector<bool> taken(65536, false);
  // Numbers are drawn from 1 to 65000 without repeats. Any further records repeat
  // systems[1..distinct-1], so this system, systems[0], is listed only once.
  const int distinct = std::min(shape.systems, kDistinctSystems);
  while (static_cast<int>(systems.size()) < distinct) {
    const uint16_t s = static_cast<uint16_t>(1 + random.Below(65000));
    if (taken[s]) continue;
    taken[s] = true;
    systems.push_back(s);
  }
  while (static_cast<int>(systems.size()) < shape.systems) {
    systems.push_back(systems[1 + random.Below(distinct - 1)]);
  }
  const uint16_t me = systems[0];
  const int parts = std::max(1, shape.parts);
  std::vector<std::vector<uint16_t>> members(parts + 1);
  // With 20 parts, system i goes to part 1 + i % 20, so this system lands in part 1. members[0]
  // receives no systems.
  for (size_t i = 0; i < systems.size(); ++i) members[1 + i % parts].push_back(systems[i]);

  // The index is a header line, then the part numbers separated by spaces, then a closing CRLF.
  // Each part file opens with ~ followed by 1000 plus its number.
  std::string index = shape.group_mode ? ":AG\r\n" : "~0\r\n";
  for (int p = 1; p <= parts; ++p) {
    index += Format("%d ", p);
    std::string text = Format("~%d\r\n", 1000 + p);
    for (uint16_t s : members[p]) text += SystemLine(&random, s);
    WriteWholeFile(SystemListPart(directory, p, shape.hex_names), text);
  }
  WriteWholeFile(SystemListIndexName(directory), index + "\r\n");

  std::string whole = "~5\r\n";
  for (int d = 0; d < shape.duplicates; ++d) {
    whole += SystemLine(&random, systems[random.Below(shape.systems)]);
  }
  WriteWholeFile(SystemListName(directory), whole);

  // Runs min(deltas, parts) times, each time for a randomly drawn part, which may be drawn twice.
  // About a third of the five lines take the "@s ." form, and the last line names a system from
  // 65001 to 65500, above every listed number.
  for (int d = 0; d < shape.deltas && d < parts; ++d) {
    const int p = 1 + random.Below(parts);
    std::string text;
    for (int k = 0; k < 5; ++k) {
      const uint16_t s = members[p][random.Below(static_cast<int>(members[p].size()))];
      text += random.Below(3) == 0 ? Format("@%u .\r\n", s) : SystemLine(&random, s);
    }
    text += SystemLine(&random, static_cast<uint16_t>(65001 + random.Below(500)));
    WriteWholeFile(SystemListPartName(directory, p + kSystemListDeltaOffset), text);
  }

  std::vector<uint16_t> callouts;
  // Callouts start at systems[1], so this system is never one of them, and there are at most
  // systems - 1.
  for (int c = 0; c < shape.callouts && c + 1 < shape.systems; ++c) callouts.push_back(systems[1 + c]);

  // Neighbours are mostly from the system's own part, some from anywhere.
  auto neighbour = [&](int part) {
    // One neighbour in four comes from the whole list and may be the system itself; the rest come
    // from the system's own part.
    if (random.Below(4) == 0) return systems[random.Below(shape.systems)];
    const std::vector<uint16_t>& m = members[part];
    return m[random.Below(static_cast<int>(m.size()))];
  };
  if (shape.group_mode) {
    std::vector<std::string> texts(parts + 1, "~7\r\n");
    for (int p = 1; p <= parts; ++p) {
      for (uint16_t s : members[p]) {
        std::string line = Format("@%u", s);
        for (int k = 0; k < shape.connections; ++k) line += Format(" %u", neighbour(p));
        if (s == me) {
          for (uint16_t c : callouts) line += Format(" %u", c);
        }
        // One line in five goes to part file 0 instead of its own part. Group lines carry no
        // figures, and CONNECT.NET gets only a blank line.
        const int target = random.Below(5) == 0 ? 0 : p;
        texts[target] += line + "\r\n";
      }
    }
    for (int p = 0; p <= parts; ++p) {
      WriteWholeFile(ConnectionListPart(directory, p, shape.hex_names), texts[p]);
    }
    WriteWholeFile(ConnectionListName(directory), "\r\n");
  } else {
    std::string text = "~3\r\n";
    for (int p = 1; p <= parts; ++p) {
      for (uint16_t s : members[p]) {
        text += Format("@%u", s);
        for (int k = 0; k < shape.connections; ++k) {
          text += Format(" %u=", neighbour(p)) + Figure(&random);
        }
        if (s == me) {
          for (uint16_t c : callouts) text += Format(" %u=%d.%02d", c, random.Below(2), random.Below(100));
        }
        text += "\r\n";
      }
    }
    WriteWholeFile(ConnectionListName(directory), text);
  }

  std::string callout_text;
  for (size_t c = 0; c < callouts.size(); ++c) {
    // Indices 3, 10, 17 and so on get " ~", and 2, 7, 12 and so on get " ;". At index 17 both
    // apply, and " ~" wins.
    callout_text += Format("@%u%s\r\n", callouts[c], c % 7 == 3 ? " ~" : (c % 5 == 2 ? " ;" : ""));
  }
  WriteWholeFile(CalloutListName(directory), callout_text);
  return me;
}
