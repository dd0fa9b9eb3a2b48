/*
 * Runs the shared packet check with repair over a copy of a packet and collects what it would
 * print and log. It also records each repaired step with the original bytes it covered, and the
 * caller's bytes stay unchanged.
 */
#include "tools/netpkt/trial_repair.h"

#include "common/net_message.h"
#include "common/packet_repair.h"
#include "common/repair_texts.h"

TrialRepair TryRepair(const std::string& original) {
  TrialRepair trial;
  trial.repaired = original;
  MemoryPacket packet(&trial.repaired);
  RepairHooks hooks;
  hooks.report = [&](const RepairReport& report) {
    if (report.stage == RepairStage::kAttempting) trial.console += RepairAttemptText(report);
    if (report.stage != RepairStage::kRepaired) return;
    trial.console += RepairSuccessText(report);
    trial.log += RepairLogLine(report);
    TrialRepairStep step;
    step.offset = report.offset;
    step.skipped = static_cast<uint32_t>(report.skipped);
    // covered is the header plus the skipped bytes, taken from the original and cut short by
    // substr at its end. A step past the end keeps covered empty.
    if (report.offset < original.size()) {
      step.covered = original.substr(report.offset, kHeaderSize + report.skipped);
    }
    trial.steps.push_back(std::move(step));
  };
  const CheckEnd end = CheckPacket(&packet, hooks).end;
  trial.ends_exactly = end == CheckEnd::kExactly;
  if (end == CheckEnd::kOffTheEnd) trial.console += kCheckOffTheEndText;
  return trial;
}
