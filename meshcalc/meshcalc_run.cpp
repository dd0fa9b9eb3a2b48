/*
 * Parses meshcalc's arguments and runs one analysis. RunSteps loads the configuration and the
 * analyzer status record and analyzes the network. Unless the safeguard keeps the old files, it
 * writes the routing database and contact file and requeues packets. It may send the report, then
 * logs a summary and counts the run in the status record. RunMeshcalc resets the run values first
 * and records the outcome in the run ledger.
 */
#include "meshcalc/meshcalc_run.h"

#include <cstdlib>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_ledger.h"
#include "common/run_values.h"
#include "meshcalc/analysis_report.h"
#include "meshcalc/connection_listing.h"
#include "meshcalc/contact_file.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/packet_requeue.h"
#include "meshcalc/report_buffer.h"
#include "meshcalc/routing_database.h"
#include "meshcalc/analyzer_status.h"
#include "meshcalc/time_of_day.h"

// Dispatch is by the first character only, so Dfoo acts as D. Anything unrecognized, and the empty
// string, changes nothing.
void ParseMeshcalcArgument(const std::string& argument, MeshcalcArgs* args) {
  if (argument.empty()) return;
  switch (argument[0]) {
    case '!':
    case '.':
      ParseCommonArgument(argument, &args->startup);
      break;
    case 'B':
    case 'b':
      // strtod yields 0 when no number follows, so a bare B sets the bias to 0.
      args->routing_bias = static_cast<float>(std::strtod(argument.c_str() + 1, nullptr));
      break;
    case 'D':
    case 'd':
      args->quiet = true;
      break;
    case 'Y':
    case 'y':
      args->send = true;
      break;
    default:
      break;
  }
}

// Accepts the common arguments and any argument whose first letter is B, D or Y, in either case.
bool IsMeshcalcArgument(const std::string& argument) {
  if (IsCommonArgument(argument)) return true;
  if (argument.empty()) return false;
  switch (argument[0]) {
    case 'B':
    case 'b':
    case 'D':
    case 'd':
    case 'Y':
    case 'y':
      return true;
    default:
      return false;
  }
}

namespace {

// The main sequence; returns the exit status.
int RunSteps(const MeshcalcArgs& args) {
  SetQuiet(args.quiet);
  if (!args.quiet) ConsoleWrite(Format("\n\nnet%d: ", kVersion));
  const uint32_t start_ticks = TickCount();
  RunValues& run = CurrentRun();
  const int status = LoadConfiguration(args.startup, 255, &run);
  if (status != kContinue) return status;
  LogLine(Format("\r\n#meshcalc.exe: net%u (%s, %s) [%s]\r\n", kVersion, BuildDate().c_str(),
                 BuildTime().c_str(), run.network_name.c_str()));

  const std::string status_path = AnalyzerStatusRecordName(run.data_directory);
  StatusImage status_image{};
  // The B bias reaches the model only through this record. The status tests show it replacing the
  // stored bias in records older than version 35, while a record already at 35 keeps its own.
  if (!LoadStatusRecord(status_path, args.routing_bias, &status_image)) {
    ConsoleWrite(Format("%s NOT FOUND.\n", status_path.c_str()));
    ErrorLine(Format("meshcalc: %s not found", status_path.c_str()));
    return 255;
  }
  if (!args.quiet) ConsoleWrite(Format("Analyzing %s connections...\n\n", run.network_name.c_str()));

  NetworkModel& model = CurrentModel();
  model.directory = run.network_directory;
  model.this_system = run.this_system;
  model.routing_bias = StatusBias(status_image);
  LoadAndAnalyze(&model);
  // Without a node table nothing can be written, so the run ends with 255.
  if (!model.has_node_table) {
    ConsoleWrite("\nAborting.\n");
    ErrorLine(Format("meshcalc: nothing could be analyzed in %s (see the lines above)",
                     run.network_directory.c_str()));
    return 255;
  }

  // A garbled list must not replace a good routing database: the old one,
  // its contact file and the list stamps are kept, and the run says so.
  const RoutingSafeguard guard = CheckRoutingSafeguard(model);
  int32_t routed = guard.new_routed;
  bool output_missed = guard.keep_old;
  // When the old database is kept, the contact file is not updated and packets are not requeued,
  // and the exit status becomes kOutputNotWritten.
  if (guard.keep_old) {
    const std::string why =
        guard.this_system_missing
            ? Format("the new analysis has no record of @%u", run.this_system)
            : Format("the new analysis routes %d of the %d systems it routes", guard.new_routed,
                     guard.old_routed);
    ConsoleWrite(Format("\nRouting database kept: %s.\n", why.c_str()));
    LogLine(Format("! %s kept: %s\r\n", RoutingDataName(run.network_directory).c_str(),
                   why.c_str()));
    ErrorLine(Format("meshcalc: routing database %s kept: %s (delete it to accept the new "
                     "analysis)",
                     RoutingDataName(run.network_directory).c_str(), why.c_str()));
  } else {
    std::string failure;
    routed = WriteRoutingDatabase(&model, &failure);
    // A write failure still updates the contact file and requeues packets, but the exit status
    // becomes kOutputNotWritten.
    if (!failure.empty()) {
      // The old file stays whole; the run goes on and says what it missed.
      LogLine(Format("! %s: not written\r\n", failure.c_str()));
      ErrorLine("meshcalc: routing database not written: " + failure);
      output_missed = true;
    }
    UpdateContactFile(&model);
  }
  ReportBuffer report = AllocateReportBuffer();
  if (args.send) {
    ProgressLine("Sending feedback");
    ReportContext context;
    context.this_system = run.this_system;
    context.status_version = StatusVersion(status_image);
    context.start_ticks = start_ticks;
    BuildAnalysisReport(&model, context, &report);
    SendFeedback(&report);
  }
  // The report buffer's data is released whether or not a report was sent.
  report.data.reset();

  if (!guard.keep_old) {
    run.counts.outbound_packets += RequeueOutboundPackets(&model, run.network_directory);
  }
  if (!args.quiet) ConsoleWrite("                                 \n\n");
  // FormatConnectionListing reorders neighbours in place, so it runs after the outputs above have
  // read the model.
  if (args.quiet && model.has_connect_table) ConsoleWrite(FormatConnectionListing(&model));
  LogLine(Format("#meshcalc.exe: AT  %s %s,  %s @%u:  %d systems\r\n\r\n", DateText().c_str(),
                 TimeOfDayText().c_str(), run.network_name.c_str(), run.this_system,
                 routed - 1));
  // Only runs that get past the analysis reach this point; the early returns with 255 leave the
  // run counter unchanged.
  CountRunInStatus(status_path);
  return output_missed ? kOutputNotWritten : 0;
}

}  // namespace

int RunMeshcalc(const MeshcalcArgs& args) {
  const LocalTime start = LocalNow();
  RunValues& run = CurrentRun();
  // The configured flag and the counts start fresh on each call.
  run.configured = false;
  run.counts = RunCounts{};
  run.instance = ReadInstanceNumber();
  const int status = RunSteps(args);
  // The ledger gets the status from every path through RunSteps, the early returns included.
  RecordRunInLedger("meshcalc", start, status);
  return status;
}
