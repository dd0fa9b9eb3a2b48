// The check of a packet with its in-place repair, over a copy in memory and
// over a file. Whatever the bytes, the check must end exactly at the end of
// the packet and leave a packet that walks exactly to its end, made only of
// sound messages, that a second check leaves as it is. The packet keeps its
// length, except that a header cut short by the end of the packet is
// replaced by a whole one. Every repair reports exactly the bytes its filler
// covers, and the file and the copy in memory are repaired alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/packet_repair.h"
#include "common/packet_walk.h"
#include "common/testing/installation.h"
#include "fuzz/fuzz_support.h"

namespace {

// Runs the check; returns the repairs made.
std::vector<RepairReport> RunCheck(PacketBytes* packet, CheckEnd* end) {
  std::vector<RepairReport> repairs;
  RepairHooks hooks;
  hooks.report = [&repairs](const RepairReport& report) {
    fuzzing::Check(report.stage == RepairStage::kAttempting ||
                       report.stage == RepairStage::kRepaired,
                   "a repair in memory or in a scratch file is always made");
    if (report.stage == RepairStage::kRepaired) repairs.push_back(report);
  };
  *end = CheckPacket(packet, hooks).end;
  return repairs;
}

// The bytes with the timestamps of the fillers zeroed (they are the time of
// the repair).
std::string WithoutFillerTimes(std::string bytes, const std::vector<RepairReport>& repairs) {
  for (const RepairReport& r : repairs) bytes.replace(r.offset + 14, 4, 4, '\0');
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string repaired = original;
  MemoryPacket memory(&repaired);
  CheckEnd end = CheckEnd::kOffTheEnd;
  const std::vector<RepairReport> repairs = RunCheck(&memory, &end);
  fuzzing::Check(end == CheckEnd::kExactly, "the check ends exactly at the end of the packet");
  fuzzing::Check(repaired.size() >= size && repaired.size() < size + kHeaderSize,
                 "the repair keeps the packet's length but for a header cut short");
  const bool walks_exactly = WalkPacket(&memory, [](const PacketStep& step) {
    fuzzing::Check(IsSoundStep(step), "every message of a repaired packet is sound");
  });
  fuzzing::Check(walks_exactly, "the repaired packet walks exactly to its end");

  for (const RepairReport& r : repairs) {
    fuzzing::Check(r.covered >= r.replaced.size(), "the replaced header is part of the cover");
    const std::string kept =
        r.replaced + repaired.substr(r.offset + r.replaced.size(), r.covered - r.replaced.size());
    fuzzing::Check(kept == original.substr(r.offset, r.covered),
                   "a repair reports exactly the bytes its filler covers");
  }

  std::string again = repaired;
  MemoryPacket second(&again);
  fuzzing::Check(RunCheck(&second, &end).empty() && again == repaired,
                 "a repaired packet needs no second repair");

  const std::string path = fuzzing::WriteScratchFile("LOCAL.NET", original);
  const int handle = ShareOpen(path);
  fuzzing::Check(handle >= 1, "LOCAL.NET opens");
  HandlePacket file(handle);
  const std::vector<RepairReport> file_repairs = RunCheck(&file, &end);
  CloseFile(handle);
  fuzzing::Check(file_repairs.size() == repairs.size(), "the file takes the same repairs");
  for (size_t i = 0; i < repairs.size(); ++i) {
    fuzzing::Check(file_repairs[i].offset == repairs[i].offset &&
                       file_repairs[i].skipped == repairs[i].skipped,
                   "the file takes the same repairs");
  }
  fuzzing::Check(WithoutFillerTimes(testing_support::ReadWholeFile(path), repairs) ==
                     WithoutFillerTimes(repaired, repairs),
                 "the file is repaired as the copy in memory is");
  return 0;
}
