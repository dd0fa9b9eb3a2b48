// CALLOUT.NET: one entry per "@" token in order, each text ended within its
// 20 bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "meshcalc/model/callout_list.h"

// Parses arbitrary bytes as CALLOUT.NET text and aborts if the parse breaks its bounds on entry
// count or text termination.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<CalloutEntry> entries = ParseCalloutNet(text);
  // Each entry needs its own '@', so the count of '@' bytes bounds the number of entries.
  fuzzing::Check(entries.size() <= static_cast<size_t>(std::count(text.begin(), text.end(), '@')),
                 "no more entries than '@' tokens");
  for (const CalloutEntry& e : entries) {
    // A NUL anywhere in the array means e.text can be read as a C string without running past its
    // end.
    fuzzing::Check(std::memchr(e.text, '\0', sizeof e.text) != nullptr,
                   "an entry's text ends within its 20 bytes");
  }
  return 0;
}
