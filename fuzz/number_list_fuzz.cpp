// Number lists in memory: the numbers of a text and the membership test
// agree for every number, whatever separates the runs of digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mailsort/core/number_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader in(data, size);
  const uint16_t probe = in.Word();
  const std::string text = in.Rest();
  const std::vector<uint16_t> numbers = NumbersInText(text);

  size_t runs = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    runs += digit && (i == 0 || text[i - 1] < '0' || text[i - 1] > '9');
  }
  fuzzing::Check(numbers.size() == runs, "one number per run of digits");
  for (const uint16_t n : numbers) {
    fuzzing::Check(TextContainsNumber(text, n), "every number of the text is found in it");
  }
  const bool listed = std::find(numbers.begin(), numbers.end(), probe) != numbers.end();
  fuzzing::Check(TextContainsNumber(text, probe) == listed,
                 "a number is found exactly when the text lists it");
  return 0;
}
