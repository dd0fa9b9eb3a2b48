// Benchmark of the analysis: generates a network (by default 30,000
// systems in 20 parts, 8 connections each, 20 callout systems), then runs
// LoadAndAnalyze with the reference algorithms and with the fast ones on the
// same files, in cost mode and in group mode, and prints the time of each
// phase and whether both gave the same node table.
//
//   meshcalc_bench [--systems N] [--fast-only] [--mode cost|group]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "meshcalc/bench/network_generator.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/node_record.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

using Clock = std::chrono::steady_clock;

// One timed analysis. phase_ms is indexed by AnalysisPhase and printed as read, sort, connections
// and routes. table holds every node record encoded to bytes, so two runs compare field for field.
// routed counts the records whose route is not kNoRoute.
struct RunResult {
  double phase_ms[4] = {};
  double total_ms = 0;
  std::vector<uint8_t> table;  // the node table as BBSDATA.NET would hold it
  int32_t routed = 0;
};

RunResult RunOnce(const std::string& root, const NetworkShape& shape, bool literal,
                  const char* tag) {
  // Each run generates its own copy of the network under its tag, and the same shape and seed give
  // the fast run and the reference run identical files.
  const std::string dir = root + tag + "/";
  PlatformMakeDirectory(dir);
  const uint16_t me = GenerateNetwork(dir, shape);
  NetworkModel model;
  model.directory = dir;
  model.this_system = me;
  RunResult result;
  Clock::time_point mark = Clock::now();
  const Clock::time_point start = mark;
  // Each callback stores the time since the previous mark and then moves the mark, so a phase's
  // time starts where the one before ended. total_ms also counts any work after the last phase.
  const PhaseObserver observer = [&](AnalysisPhase phase) {
    const Clock::time_point now = Clock::now();
    result.phase_ms[static_cast<int>(phase)] =
        std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
  };
  if (literal) {
    reference::LoadAndAnalyze(&model, observer);
  } else {
    LoadAndAnalyze(&model, observer);
  }
  result.total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  result.table.resize(model.node_table.size() * kNodeRecordSize);
  for (size_t i = 0; i < model.node_table.size(); ++i) {
    EncodeNodeRecord(model.node_table[i], result.table.data() + i * kNodeRecordSize);
    if (model.node_table[i].route != kNoRoute) ++result.routed;
  }
  return result;
}

void Print(const char* label, const RunResult& r) {
  std::printf("  %-8s read %9.1f ms  sort %9.1f ms  connections %9.1f ms  routes %9.1f ms"
              "  total %9.1f ms\n",
              label, r.phase_ms[0], r.phase_ms[1], r.phase_ms[2], r.phase_ms[3], r.total_ms);
}

}  // namespace

int main(int argc, char** argv) {
  NetworkShape shape;
  bool fast_only = false;
  // Cost mode (false) runs first, then group mode (true). --mode leaves just one of them: group
  // for the word group, cost for anything else.
  std::vector<bool> modes = {false, true};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--systems") == 0 && i + 1 < argc) shape.systems = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--fast-only") == 0) fast_only = true;
    if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
      modes = {std::strcmp(argv[++i], "group") == 0};
    }
  }
  SetQuiet(true);
  const std::string root = PlatformMakeTempDirectory();
  std::printf("network: %d systems, %d parts, %d connections each, %d callout systems\n",
              shape.systems, shape.parts, shape.connections, shape.callouts);
  for (const bool group : modes) {
    shape.group_mode = group;
    std::printf("%s mode:\n", group ? "group" : "cost");
    const RunResult fast = RunOnce(root, shape, false, group ? "group_fast" : "cost_fast");
    Print("fast", fast);
    // With --fast-only there is nothing to compare, so only the routed count is printed.
    if (fast_only) {
      std::printf("  routed %d systems\n", fast.routed);
      continue;
    }
    const RunResult literal = RunOnce(root, shape, true, group ? "group_literal" : "cost_literal");
    Print("literal", literal);
    // The speed-up divides the reference total by the fast total; for example 900 ms over 60 ms
    // prints 15.0x.
    std::printf("  routed %d systems; results identical: %s; speed-up %.1fx\n", fast.routed,
                fast.table == literal.table ? "yes" : "NO", literal.total_ms / fast.total_ms);
  }
  PlatformRemoveTree(root);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes on Linux, hence the division by 1024 to get megabytes.
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
