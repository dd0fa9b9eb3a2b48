// bbslist.0: the group options and the part numbers. Every part number kept
// is 1 to 255 and appears as a run of digits of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "meshcalc/model/analysis_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NetworkModel model;
  ParseBbslistIndex(text, &model);
  size_t runs = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    const bool before = i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9';
    runs += digit && !before;
  }
  fuzzing::Check(model.part_numbers.size() <= runs, "at most one part number per run of digits");
  for (const uint16_t n : model.part_numbers) {
    fuzzing::Check(n >= 1 && n <= 255, "part numbers are 1 to 255");
  }
  fuzzing::Check(model.group_mode || (!model.all_parts && !model.group_routes),
                 "group options only in group mode");
  return 0;
}
