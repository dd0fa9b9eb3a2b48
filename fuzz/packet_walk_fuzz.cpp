// The first pass over LOCAL.NET with its in-place repair. Whatever the bytes,
// the pass must leave a packet that walks exactly to its end and leave
// nothing for a second pass to repair. The file keeps its length, except
// that a header cut short by the end of the file is replaced by a whole one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "common/testing/installation.h"
#include "fuzz/fuzz_support.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/local_packet.h"

namespace {

FirstPassResult RunFirstPass(const std::string& path) {
  DispatchState state;
  const int handle = ShareOpen(path);
  fuzzing::Check(handle >= 1, "LOCAL.NET opens");
  const FirstPassResult result = FirstPass(handle, &state);
  CloseFile(handle);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzzing::ScratchDirectory();
  RunValues& run = CurrentRun();
  run = RunValues{};
  run.network_directory = dir;
  run.this_system = 1;
  ResetMailsortState();
  SetLogDirectory(dir);
  fuzzing::RemoveScratchFile("NETDAT0.LOG");
  fuzzing::RemoveScratchFile("LOCAL.BAD");

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzzing::WriteScratchFile("LOCAL.NET", bytes);
  const FirstPassResult first = RunFirstPass(path);
  fuzzing::TakeConsoleText();

  const std::string repaired = testing_support::ReadWholeFile(path);
  fuzzing::Check(repaired.size() >= bytes.size() && repaired.size() < bytes.size() + kHeaderSize,
                 "the repair keeps the packet's length but for a header cut short");
  fuzzing::Check(first.ended_exactly, "the first pass ends exactly at the end of the file");
  bool well_formed = false;
  testing_support::ParsePacket(repaired, &well_formed);
  fuzzing::Check(well_formed, "the repaired packet walks exactly to its end");

  RunFirstPass(path);
  const std::string second = fuzzing::TakeConsoleText();
  fuzzing::Check(second.find("Attempting recovery") == std::string::npos,
                 "a repaired packet needs no second repair");
  fuzzing::Check(testing_support::ReadWholeFile(path) == repaired,
                 "a second pass leaves a repaired packet as it is");
  return 0;
}
