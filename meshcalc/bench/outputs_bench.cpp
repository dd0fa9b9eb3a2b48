// Benchmark of meshcalc's outputs: generates a network (by default 30,000
// systems, the routing benchmark's shape), analyzes it, then times the
// routing database, the contact file upkeep and the analysis report with its
// delivery to LOCAL.NET, in cost mode and in group mode.
//
//   meshcalc_outputs_bench [--systems N] [--repeat N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "meshcalc/analysis_report.h"
#include "meshcalc/bench/network_generator.h"
#include "meshcalc/contact_file.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/report_buffer.h"
#include "meshcalc/routing_database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// shape is taken by value, so setting group_mode here does not carry over to the next mode. Each
// mode generates and analyzes its own directory once, and only the outputs are repeated.
void RunMode(const std::string& root, NetworkShape shape, bool group_mode, int repeat) {
  shape.group_mode = group_mode;
  const std::string dir = root + (group_mode ? "group/" : "cost/");
  PlatformMakeDirectory(dir);
  const uint16_t me = GenerateNetwork(dir, shape);
  NetworkModel model;
  model.directory = dir;
  model.this_system = me;
  LoadAndAnalyze(&model);
  // The run values point at the generated network and the temporary root before any output runs.
  CurrentRun().network_directory = dir;
  CurrentRun().network_name = "BENCHNET";
  CurrentRun().data_directory = root;

  // Each best is the minimum over the repeats, kept separately, so best_total need not equal the
  // sum of the other three. With repeat 0 the loop never runs and all four print as 1e9.
  double best_database = 1e9, best_contact = 1e9, best_report = 1e9, best_total = 1e9;
  uint32_t report_length = 0;
  int32_t routed = 0;
  for (int i = 0; i < repeat; ++i) {
    // Removing CONTACT.NET each time makes every repeat append the same records. Left in place,
    // the second repeat would find every callout already present and append nothing.
    PlatformDelete(ContactListName(dir));
    PlatformDelete(InboundPacketName(dir));
    // start is taken before the database is written, so total spans all three outputs.
    const Clock::time_point start = Clock::now();
    routed = WriteRoutingDatabase(&model);
    const double database = Since(start);
    Clock::time_point mark = Clock::now();
    UpdateContactFile(&model);
    const double contact = Since(mark);
    mark = Clock::now();
    ReportBuffer buffer = AllocateReportBuffer();
    ReportContext context;
    context.this_system = me;
    context.start_ticks = TickCount();
    BuildAnalysisReport(&model, context, &buffer);
    SendFeedback(&buffer);
    // The report length and the routed count printed are those of the last repeat.
    report_length = buffer.length;
    const double report = Since(mark);
    const double total = Since(start);
    if (database < best_database) best_database = database;
    if (contact < best_contact) best_contact = contact;
    if (report < best_report) best_report = report;
    if (total < best_total) best_total = total;
  }
  std::printf("  %-5s %zu records, %d routed: database %7.2f ms  contact %6.2f ms  report %7.2f ms"
              " (%u bytes)  total %7.2f ms\n",
              group_mode ? "group" : "cost", model.node_table.size(), routed, best_database,
              best_contact, best_report, report_length, best_total);
}

}  // namespace

int main(int argc, char** argv) {
  NetworkShape shape;
  int repeat = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--systems") == 0 && i + 1 < argc) shape.systems = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
  }
  SetQuiet(true);
  const std::string root = PlatformMakeTempDirectory();
  std::printf("outputs of %d systems (best of %d):\n", shape.systems, repeat);
  RunMode(root, shape, false, repeat);
  RunMode(root, shape, true, repeat);
  PlatformRemoveTree(root);
  return 0;
}
