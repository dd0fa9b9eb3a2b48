// The connection analysis report, sent to user 1 as e-mail through
// LOCAL.NET when meshcalc runs with the send flag.
//
// The body is in the board's message form: the title "<net> Analysis as of
// MM/DD/YY" ended by NUL, the sender line "<net> @<system>" and the date
// line "Www Mmm DD hh:mm:ss yyyy", each ended by CR LF, then the report's
// lines, and after the last text the byte 0x1A. A few warning lines carry
// colour codes (0x03 followed by a digit).
#ifndef NETMAIL_MESHCALC_ANALYSIS_REPORT_H_
#define NETMAIL_MESHCALC_ANALYSIS_REPORT_H_

#include <cstdint>

#include "common/net_message.h"
#include "common/platform_clock.h"
#include "meshcalc/model/network_model.h"
#include "meshcalc/report_buffer.h"
#include "meshcalc/report_sections.h"

// What the report needs from the frame besides the model.
struct ReportContext {
  uint16_t this_system = 0;
  uint16_t status_version = 35;  // network version of the status record
  uint32_t start_ticks = 0;      // TickCount at the start of the run
};

// The moment the report is written: its date texts, the tick count for the
// elapsed time and the free memory it names.
struct ReportMoment {
  LocalTime now;
  uint32_t ticks = 0;
  uint64_t free_kb = 0;
};

// Appends the whole report for context.this_system to buffer, with the
// network's name and directories of CurrentRun() and the present moment.
void BuildAnalysisReport(NetworkModel* model, const ReportContext& context,
                         ReportBuffer* buffer);

// The same with the places and moment given.
void BuildAnalysisReportAt(NetworkModel* model, const ReportContext& context,
                           const ReportPlaces& places, const ReportMoment& moment,
                           ReportBuffer* buffer);

// Seconds between two tick counts of one run; a run that passed midnight
// counts one day of ticks (1572480) more.
int32_t ElapsedSeconds(uint32_t start_ticks, uint32_t now_ticks);

// The header of the feedback message for a body of length bytes: e-mail
// (main type 2) to user 1 of this system from user 65535, to_system and
// from_system 0, stamped with timestamp.
NetMessageHeader FeedbackHeader(uint32_t length, uint32_t timestamp);

// Ends the report with 0x1A and appends it to LOCAL.NET in the network
// directory as e-mail for user 1. When LOCAL.NET cannot be opened the
// report is lost ("\nCan't open file.\n" on the console).
void SendFeedback(ReportBuffer* buffer);

#endif  // NETMAIL_MESHCALC_ANALYSIS_REPORT_H_
