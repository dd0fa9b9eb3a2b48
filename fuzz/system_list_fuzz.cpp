// The system list reader. One input is a part and its delta, read once with
// the indexed record finder (one slot table kept across inputs, as across the
// files of a run) and once with the reference backward scan: both must give the
// same records. A part written back from the records must read as the same
// records again, and the word-at-a-time record count must equal a byte scan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "meshcalc/model/reference/reference_model.h"
#include "meshcalc/model/system_list.h"

namespace {

bool SameRecord(const NodeRecord& a, const NodeRecord& b, bool with_group) {
  return a.system == b.system && a.speed == b.speed && a.flags == b.flags &&
         std::strncmp(a.phone, b.phone, sizeof a.phone) == 0 &&
         std::strncmp(a.name, b.name, sizeof a.name) == 0 &&
         (!with_group || (a.group == b.group && a.route == b.route && a.hops == b.hops));
}

int32_t CountByBytes(const std::string& text) {
  int32_t count = 0;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\r' || c == '\n') {
      quoted = false;
    } else if (c == '@' && !quoted) {
      ++count;
    }
  }
  return count;
}

std::vector<int32_t>& Slots() {
  static std::vector<int32_t> slots;
  return slots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader in(data, size);
  const uint8_t selector = in.Byte();
  const int part = selector == 0 ? kWholeSystemList : selector;
  const uint16_t this_system = in.Word();
  const std::string first = in.Bytes(in.Word() % 4096);
  const std::string delta = in.Rest();

  std::vector<NodeRecord> fast, literal;
  uint8_t fast_group = 0, literal_group = 0;
  for (const std::string* text : {&first, &delta}) {
    const int n = text == &first ? part : part + kDeltaOffset;
    const int32_t a = ParseSystemList(*text, n, this_system, &fast_group, &fast, &Slots());
    const int32_t b = reference::ParseSystemList(*text, n, this_system, &literal_group, &literal);
    fuzzing::Check(a == b, "both finders read the same stamp");
    fuzzing::Check(CountSystemListText(*text) == CountByBytes(*text),
                   "the word-at-a-time count equals the byte scan");
  }
  fuzzing::Check(fast.size() == literal.size(), "both finders make as many records");
  for (size_t i = 0; i < fast.size(); ++i) {
    fuzzing::Check(SameRecord(fast[i], literal[i], true), "both finders make the same records");
  }
  fuzzing::Check(fast_group == literal_group, "both finders find this system's group");
  for (const NodeRecord& r : fast) {
    fuzzing::Check(Slots()[r.system] == -1, "the slot table is left empty for the next file");
  }

  // Written back and read again, every record that is not deleted returns.
  std::vector<NodeRecord> kept;
  for (const NodeRecord& r : fast) {
    if (r.system != kDeletedSystem) kept.push_back(r);
  }
  const std::string written = FormatSystemListPart(1234, fast);
  std::vector<NodeRecord> reread;
  uint8_t group = 0;
  fuzzing::Check(ParseSystemList(written, part, this_system, &group, &reread, &Slots()) ==
                     1234,
                 "a written part keeps its stamp");
  fuzzing::Check(reread.size() == kept.size(), "a written part reads as many records");
  for (size_t i = 0; i < kept.size(); ++i) {
    fuzzing::Check(SameRecord(reread[i], kept[i], false), "a written part reads the same records");
  }
  return 0;
}
