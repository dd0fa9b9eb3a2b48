// What mailsort's first pass would do to a packet, found without touching it:
// the check and repair mailsort runs (common/packet_repair.h) run on a copy
// in memory, and their reports say where fillers go and what they cover.
#ifndef NETMAIL_TOOLS_NETPKT_TRIAL_REPAIR_H_
#define NETMAIL_TOOLS_NETPKT_TRIAL_REPAIR_H_

#include <cstdint>
#include <string>
#include <vector>

struct TrialRepairStep {
  uint64_t offset = 0;   // where the filler would replace a header
  uint32_t skipped = 0;  // the filler's length: bytes after the replaced header
  std::string covered;   // the original bytes the filler would cover (header included)
};

struct TrialRepair {
  bool ends_exactly = true;   // false: mailsort would print "Error."
  std::string repaired;       // the packet as mailsort would leave it
  std::vector<TrialRepairStep> steps;
  std::string console;        // what mailsort would print during the pass
  std::string log;            // the lines it would add to NETDAT0.LOG
};

TrialRepair TryRepair(const std::string& original);

#endif  // NETMAIL_TOOLS_NETPKT_TRIAL_REPAIR_H_
