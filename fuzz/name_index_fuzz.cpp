// The user name index NAMES.LST and the search by name. Whatever the file
// holds, a user number found belongs to an entry of that name within the
// counted entries; over a sorted index the search finds every name that is
// there and nothing that is not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/run_values.h"
#include "fuzz/fuzz_support.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader in(data, size);
  const uint16_t user_count = in.Word();
  const uint8_t pick = in.Byte();
  const std::string probe = in.Bytes(in.Byte() % 40);
  const std::string file = in.Rest();

  CurrentRun().data_directory = fuzzing::ScratchDirectory();
  Put(CurrentMailsort().status.data(), kStatusUserCount, user_count);
  fuzzing::WriteScratchFile("NAMES.LST", file);
  ReleaseNameIndex();
  fuzzing::Check(LoadNameIndex(), "NAMES.LST loads");

  const size_t entries = std::min<size_t>(user_count, file.size() / kNameEntrySize);
  auto name_of = [&](size_t i) {
    const std::string raw = file.substr(i * kNameEntrySize, 31);
    return raw.substr(0, raw.find('\0'));
  };
  auto number_of = [&](size_t i) {
    return GetU16(reinterpret_cast<const uint8_t*>(file.data()) + i * kNameEntrySize + 31);
  };
  bool sorted = true;
  for (size_t i = 1; i < entries; ++i) {
    sorted = sorted && CompareUserNames(name_of(i - 1), name_of(i)) <= 0;
  }

  // The probe, and the name of one of the entries.
  std::string names[2] = {probe, entries > 0 ? name_of(pick % entries) : probe};
  for (const std::string& name : names) {
    const uint16_t found = FindUserByName(name);
    bool matches_found = false;
    bool present = false;   // an entry of the name
    bool numbered = true;   // and every entry of the name has a user number
    for (size_t i = 0; i < entries; ++i) {
      if (CompareUserNames(name, name_of(i)) != 0) continue;
      present = true;
      numbered = numbered && number_of(i) != 0;
      matches_found = matches_found || number_of(i) == found;
    }
    fuzzing::Check(found == 0 || matches_found, "a number found belongs to an entry of the name");
    if (sorted && present && numbered) {
      fuzzing::Check(found != 0, "a sorted index finds every name it holds");
    }
  }
  return 0;
}
