/*
 * Builds the connection analysis report for one system into a ReportBuffer and sends it as e-mail
 * into LOCAL.NET. BuildAnalysisReport takes the network's name and directories from the current
 * run, and the present time, ticks and free memory, then hands over to BuildAnalysisReportAt. That
 * writes the heading, stops after "UNKNOWN SYSTEM" for a system the model lacks, and otherwise
 * appends the sections in a fixed order around one ReportState, whose problems flag decides
 * whether "Everything is fine." appears. SendFeedback comes after building, because it adds 0x1A
 * and takes the final length as the message length.
 */
#include "meshcalc/analysis_report.h"

#include <cstring>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/run_values.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/number_checks.h"

namespace {

// Ticks of one day at 18.2 a second, as the report counts them.
constexpr int32_t kTicksPerDay = 1572480;
// FBACKHDR.NET is copied only when it is smaller than this.
constexpr int64_t kFeedbackHeaderLimit = 4096;

void AppendHeading(const ReportContext& context, const ReportPlaces& places,
                   const ReportMoment& moment, ReportBuffer* buffer) {
  AppendReportText(buffer, places.network_name);
  AppendReportText(buffer, " Analysis as of ");
  AppendReportText(buffer, FormatDateText(moment.now));
  // The NUL ends the title, which comes before the sender and date lines.
  AppendReportNul(buffer);
  AppendReportText(buffer, Format("%s @%u\r\n", places.network_name.c_str(), context.this_system));
  AppendReportText(buffer, FullDateText(moment.now));
  AppendReportText(buffer, "\r\nRE: ");
  AppendReportText(buffer, Format("net%u analysis from system @%u:\r\n\r\n", context.status_version,
                                  context.this_system));
}

bool IsKnownSystem(NetworkModel* model, uint16_t system) {
  // In group mode a system is known when a routed node exists for it; otherwise it needs an index
  // in the connection list.
  if (model->group_mode) return FindRoutedNode(model, system) != nullptr;
  return FindConnectIndex(model, system) != -1;
}

// FBACKHDR.NET, the network's own opening text, up to its first NUL.
void AppendFeedbackHeader(const std::string& directory, ReportBuffer* buffer) {
  const int handle = ReadOnlyOpen(FeedbackHeaderName(directory));
  if (handle < 1) return;
  const int64_t length = PlatformLength(handle);
  std::string text;
  // A file of 4096 bytes or more, or one whose length cannot be had, leaves text empty, so nothing
  // is appended.
  if (length >= 0 && length < kFeedbackHeaderLimit) {
    text.resize(static_cast<size_t>(length));
    const int64_t got = text.empty() ? 0 : PlatformRead(handle, text.data(), text.size());
    // A short read keeps only the bytes got; a failed read leaves nothing.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  CloseFile(handle);
  // Cuts at the first NUL, so "text\0ignored" yields only "text".
  text.resize(std::strlen(text.c_str()));
  if (!text.empty()) AppendReportText(buffer, text);
}

}  // namespace

int32_t ElapsedSeconds(uint32_t start_ticks, uint32_t now_ticks) {
  int32_t elapsed = static_cast<int32_t>(now_ticks - start_ticks);
  // Tick counts restart at midnight, so a negative difference gets one day added. Start 1572000
  // and now 200 give -1571800 + 1572480 = 680 ticks.
  if (elapsed < 0) elapsed += kTicksPerDay;
  // At 18.2 ticks a second, 680 * 10 / 182 = 37 seconds, rounded down. The value is widened to 64
  // bits before the multiplication.
  return static_cast<int32_t>(int64_t{elapsed} * 10 / 182);
}

void BuildAnalysisReportAt(NetworkModel* model, const ReportContext& context,
                           const ReportPlaces& places, const ReportMoment& moment,
                           ReportBuffer* buffer) {
  AppendHeading(context, places, moment, buffer);
  if (!IsKnownSystem(model, context.this_system)) {
    AppendReportText(buffer, "UNKNOWN SYSTEM\r\n\r\n");
    return;
  }
  ReportState state;
  state.this_system = context.this_system;
  AppendFeedbackHeader(places.network_directory, buffer);
  AppendCoordinators(model, &state, buffer);
  if (!model->group_mode) AppendCostComparison(model, &state, buffer);
  AppendCalloutChecks(model, &state, buffer);
  AppendMissingCallouts(model, &state, buffer);
  AppendUnreachable(model, &state, buffer);
  AppendHopStatistics(model, &state, buffer);
  AppendWarnings(model, places, &state, buffer);
  AppendReportText(buffer, "\r\n");
  CheckSystemNumbers(model, places, buffer, &state.problems);
  AppendReportText(buffer, "\r\n");
  if (!state.problems) AppendReportText(buffer, "Everything is fine.\r\n");
  // Free memory is capped at 0x7FFFFFFF so that it fits the int given to %d.
  const uint64_t free_kb = moment.free_kb > 0x7FFFFFFF ? 0x7FFFFFFF : moment.free_kb;
  AppendReportText(buffer, Format("(%dk free for analysis)\r\n", static_cast<int>(free_kb)));
  AppendReportText(buffer, Format("(%ld seconds for analysis)\r\n",
                                  static_cast<long>(ElapsedSeconds(context.start_ticks, moment.ticks))));
  AppendReportText(buffer, "\r\n\r\n\x03" "1");
  AppendReportText(buffer, places.network_name);
}

void BuildAnalysisReport(NetworkModel* model, const ReportContext& context,
                         ReportBuffer* buffer) {
  const RunValues& run = CurrentRun();
  ReportPlaces places;
  places.network_name = run.network_name;
  places.network_directory = model->directory;
  places.data_directory = run.data_directory;
  ReportMoment moment;
  moment.now = LocalNow();
  moment.ticks = TickCount();
  moment.free_kb = AvailableMemoryKb();
  BuildAnalysisReportAt(model, context, places, moment, buffer);
}

NetMessageHeader FeedbackHeader(uint32_t length, uint32_t timestamp) {
  NetMessageHeader header;
  header.to_system = 0;
  header.to_user = 1;
  header.from_system = 0;
  header.from_user = 65535;
  header.main_type = kMainEmail;
  header.minor_type = 0;
  header.list_count = 0;
  header.timestamp = timestamp;
  header.length = length;
  header.method = 0;
  return header;
}

void SendFeedback(ReportBuffer* buffer) {
  // Nothing is sent without a buffer, or when there is no room for the 0x1A end byte.
  if (buffer->data == nullptr || buffer->length >= buffer->limit) return;
  buffer->data[buffer->length] = '\x1A';
  ++buffer->length;
  const NetMessageHeader header =
      FeedbackHeader(buffer->length, static_cast<uint32_t>(NowSeconds()));
  // The header's length, taken after 0x1A was added, tells how many of the body bytes belong to
  // the message.
  AppendMessage("LOCAL", header, nullptr, reinterpret_cast<const uint8_t*>(buffer->data.get()));
}
