// A sub's subscriber list file. Loading keeps every number but the system
// looked for, ascending and once each, and counts that system; the
// membership test on the same file agrees; a list written back loads as the
// same list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mailsort/core/number_list.h"
#include "mailsort/subs/subscriber_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader in(data, size);
  const uint16_t system = in.Word();
  const std::string path = fuzzing::WriteScratchFile("N1234.NET", in.Rest());

  SubscriberList list;
  fuzzing::Check(LoadSubscribers(path, system, &list) == NumberListRead::kRead, "the list reads");
  fuzzing::Check(std::adjacent_find(list.systems.begin(), list.systems.end(),
                                    [](uint16_t a, uint16_t b) { return a >= b; }) ==
                     list.systems.end(),
                 "subscribers are ascending, once each");
  fuzzing::Check(!std::binary_search(list.systems.begin(), list.systems.end(), system),
                 "the system looked for is no subscriber of its own list");
  fuzzing::Check(ListContainsSystem(path, system) == (list.hits > 0),
                 "the membership test agrees with the loaded list");

  fuzzing::Check(SaveSubscribers(path, list), "the list is written back");
  SubscriberList again;
  fuzzing::Check(LoadSubscribers(path, system, &again) == NumberListRead::kRead,
                 "the written list reads");
  fuzzing::Check(again.systems == list.systems && again.hits == 0,
                 "a written list loads as the same list");
  return 0;
}
