// EPROGS.NET and KILL.NET: each entry comes from a line of its own, names
// are one field of at most 8 characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mailsort/core/mailsort_startup.h"

namespace {

// Counts only non-empty lines, with CR and LF both treated as line ends: "a\r\n\r\nb" gives 2,
// since the CR LF pairs between the letters start no line.
size_t LineCount(const std::string& text) {
  size_t lines = 0;
  bool in_line = false;
  for (const char c : text) {
    const bool end = c == '\r' || c == '\n';
    // Adds one only at the first character after a line end or at the start of the text.
    lines += !end && !in_line;
    in_line = !end;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t lines = LineCount(text);
  const std::vector<ExternalProgram> programs = ParseExternalPrograms(text);
  // The bound counts non-empty lines only, so this also requires that blank lines yield no
  // program.
  fuzzing::Check(programs.size() <= lines, "at most one program a line");
  for (const ExternalProgram& p : programs) {
    fuzzing::Check(!p.name.empty() && p.name.size() <= 8, "program names have 1 to 8 characters");
    fuzzing::Check(p.name.find_first_of(" \t\r\n") == std::string::npos,
                   "a program name is one field");
    fuzzing::Check(!p.pending, "a program read from the table has not run");
  }
  // The same text is parsed as a kill list and held to the same bound.
  fuzzing::Check(ParseKillList(text).size() <= lines, "at most one kill entry a line");
  return 0;
}
