// The report sections about the network as a whole: coordinators,
// unreachable systems, hop statistics and the warnings.
#include <cstring>
#include <optional>
#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "meshcalc/report_sections.h"

namespace {

// Area codes compare by the first three characters of the phone text,
// stopping early at a NUL.
bool SameArea(const NodeRecord& a, const NodeRecord& b) {
  return std::strncmp(a.phone, b.phone, 3) == 0;
}

}  // namespace

int32_t FindLastNodeRecord(const NetworkModel& model, uint16_t system) {
  // Searches from the end so that the last of several records for a system is found.
  for (size_t i = model.node_table.size(); i-- > 0;) {
    if (model.node_table[i].system == system) return static_cast<int32_t>(i);
  }
  return -1;
}

void AppendCoordinators(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const int32_t mine = FindLastNodeRecord(*model, state->this_system);
  if (mine < 0) return;
  const NodeRecord& m = model->node_table[mine];
  uint16_t network = 0, group = 0, area = 0;
  // For each role, the first record in table order with that flag wins: & for the network, %
  // within this system's group, and ^ within its area code.
  for (const NodeRecord& r : model->node_table) {
    if (network == 0 && (r.flags & kFlagAmpersand)) network = r.system;
    if (group == 0 && (r.flags & kFlagPercent) && r.group == m.group) group = r.system;
    if (area == 0 && (r.flags & kFlagCaret) && SameArea(r, m)) area = r.system;
  }
  // When no coordinator is found, nothing is appended and state keeps its earlier coordinators.
  if (network == 0 && group == 0 && area == 0) return;
  AppendReportText(buffer, "\r\n");
  if (network != 0) {
    AppendReportText(buffer, Format("Network Coordinator is @%u\r\n", network));
    // A missing group coordinator falls back to the network one, and a missing area coordinator
    // falls back to the group one. If only network @5 is found, all three lines name @5.
    if (group == 0) group = network;
  }
  if (group != 0) {
    AppendReportText(buffer, Format("Group Coordinator is @%u\r\n", group));
    if (area == 0) area = group;
  }
  if (area != 0) AppendReportText(buffer, Format("Area Coordinator is @%u\r\n", area));
  AppendReportText(buffer, "\r\n");
  state->network_coordinator = network;
  state->group_coordinator = group;
  state->area_coordinator = area;
}

void AppendUnreachable(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const int32_t mine = FindLastNodeRecord(*model, state->this_system);
  if (mine < 0) return;
  const NodeRecord m = model->node_table[mine];
  // Only a coordinator of some kind gets this section.
  if ((m.flags & (kFlagAmpersand | kFlagPercent | kFlagCaret)) == 0) return;
  AppendReportText(buffer, "\r\n");
  for (const NodeRecord& r : model->node_table) {
    if (r.route != kNoRoute) continue;
    // A network coordinator sees every unrouted system; group and area coordinators see only those
    // in their own group or area.
    if ((m.flags & kFlagAmpersand) || ((m.flags & kFlagPercent) && r.group == m.group) ||
        ((m.flags & kFlagCaret) && SameArea(r, m))) {
      AppendReportText(buffer,
                       Format("System @%u not connected to the rest of the network.\r\n", r.system));
    }
  }
  AppendReportText(buffer, "\r\n");
}

void AppendHopStatistics(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  // A table of one record or none gives no output at all, including no callout counts.
  if (model->node_table.size() <= 1) return;
  int32_t reached = 0;
  int64_t hop_sum = 0;
  int32_t highest = 0;
  for (const NodeRecord& r : model->node_table) {
    // This system and unrouted systems are left out of the count.
    if (r.route == kNoRoute || r.system == state->this_system) continue;
    ++reached;
    hop_sum += r.hops;
    if (r.hops > highest) highest = r.hops;
  }
  // by_hops has one slot for each count from 0 to highest. Slot 0 is never printed.
  std::vector<int32_t> by_hops(static_cast<size_t>(highest) + 1, 0);
  for (const NodeRecord& r : model->node_table) {
    if (r.route == kNoRoute || r.system == state->this_system || r.hops < 0) continue;
    ++by_hops[static_cast<size_t>(r.hops)];
  }
  // Keeps the average below from dividing by zero.
  if (reached == 0) reached = 1;
  if (model->group_routes) {
    AppendReportText(buffer, Format("\r\n%d systems total.\r\n\r\n", reached));
  } else {
    const double average = static_cast<double>(hop_sum) / reached;
    // Every hop count from 1 to highest gets a line, even when no system has it.
    for (int32_t h = 1; h <= highest; ++h) {
      const int32_t n = by_hops[static_cast<size_t>(h)];
      AppendReportText(buffer, Format("%d system%s %d hop%s away.\r\n", n, n == 1 ? " is" : "s are",
                                      h, h == 1 ? "" : "s"));
    }
    AppendReportText(buffer, "\r\n");
    AppendReportText(buffer,
                     Format("%d systems total, average %5.2f hops.\r\n\r\n", reached, average));
  }

  for (const CalloutEntry& c : model->callout_table) {
    int32_t t = 0;
    for (const NodeRecord& r : model->node_table) {
      // Counts every routed record whose route is c.system, whatever its hop count. In the test,
      // "4 systems route through @2" includes @2 itself.
      if (r.route != kNoRoute && static_cast<uint16_t>(r.route) == c.system) ++t;
    }
    AppendReportText(buffer, Format("%d %s through @%u.\r\n", t,
                                    t == 1 ? "system routes" : "systems route", c.system));
  }
}

bool DecoderPresent(const std::string& network_directory, uint32_t d) {
  const std::string name = Format("DE%u.EXE", d);
  // The current directory is tried first, then each PATH entry in order, then the network
  // directory.
  if (FileExists(name)) return true;
  const std::optional<std::string> path = GetEnvironment("PATH");
  if (path) {
    size_t p = 0;
    // The loop runs while p <= size so that a trailing empty entry is tried too: PATH "/bin:"
    // tries /bin and then ".". Entries are split only on ':'.
    while (p <= path->size()) {
      size_t end = path->find(':', p);
      if (end == std::string::npos) end = path->size();
      // An empty entry of PATH names the current directory.
      const std::string directory = end > p ? path->substr(p, end - p) : std::string(".");
      if (FileExists(directory + "/" + name)) return true;
      p = end + 1;
    }
  }
  return FileExists(network_directory + name);
}

void AppendWarnings(NetworkModel* model, const ReportPlaces& places, ReportState* state,
                    ReportBuffer* buffer) {
  if (state->callout_problems) {
    AppendReportText(buffer, "\r\n\x03" "2>WARNING<\x03" "0  CALLOUT.NET problems - Fix \x03"
                             "1IMMEDIATELY\x03" "0\r\n");
  }
  // When my_group is 0, the decoder check is skipped.
  if (model->my_group == 0) return;
  // The decoder number is the group plus 256, so group 3 looks for DE259.EXE.
  const uint32_t d = model->my_group + 256u;
  if (DecoderPresent(places.network_directory, d)) return;
  AppendReportText(buffer, Format("\r\n\x03" "2>WARNING<\x03" "0  File 'DE%u.EXE' not found.  "
                                  "Get a copy from your GC (1@%u) ASAP.\r\n",
                                  d, state->group_coordinator));
  state->problems = true;
}
