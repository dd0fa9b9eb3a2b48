#include "tools/netpkt/trial_repair.h"

#include <set>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/net_message.h"
#include "common/platform_files.h"
#include "mailsort/dispatcher.h"
#include "mailsort/local_packet.h"
#include "tools/netpkt/packet_walk.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return false;
  const bool ok = PlatformWrite(handle, bytes.data(), bytes.size()) ==
                  static_cast<int64_t>(bytes.size());
  CloseFile(handle);
  return ok;
}

std::string ReadFile(const std::string& path) {
  const auto text = LoadTextFile(path);
  return text ? *text : std::string();
}

}  // namespace

TrialRepair TryRepair(const std::string& original) {
  TrialRepair trial;
  const std::string dir = PlatformMakeTempDirectory();
  if (dir.empty()) return trial;
  const std::string path = dir + "LOCAL.NET";
  if (WriteFile(path, original)) {
    const int handle = ShareOpen(path);
    if (handle >= 1) {
      SetProgramKind(ProgramKind::kMailsort);
      SetLogDirectory(dir);
      SetConsoleCapture(&trial.console);
      DispatchState state;
      trial.ends_exactly = FirstPass(handle, &state).ended_exactly;
      SetConsoleCapture(nullptr);
      LogClose();
      CloseFile(handle);
      trial.repaired = ReadFile(path);
      trial.log = ReadFile(dir + "NETDAT0.LOG");
      trial.ran = true;
    }
  }
  PlatformRemoveTree(dir);

  // The first pass writes nothing but fillers, so every header that differs
  // from the original's bytes at its offset is one the repair put there.
  for (const WalkedMessage& m : WalkPacket(trial.repaired)) {
    const std::string now = trial.repaired.substr(m.offset, kHeaderSize);
    const std::string before =
        m.offset < original.size() ? original.substr(m.offset, kHeaderSize) : std::string();
    if (now == before) continue;
    TrialRepairStep step;
    step.offset = m.offset;
    step.skipped = m.header.length;
    if (m.offset < original.size()) {
      step.covered = original.substr(m.offset, kHeaderSize + static_cast<uint64_t>(step.skipped));
    }
    trial.steps.push_back(std::move(step));
  }
  return trial;
}
