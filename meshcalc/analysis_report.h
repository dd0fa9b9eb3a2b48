// The connection analysis report, sent to user 1 as e-mail through
// LOCAL.NET when meshcalc runs with the send flag.
#ifndef NETMAIL_MESHCALC_ANALYSIS_REPORT_H_
#define NETMAIL_MESHCALC_ANALYSIS_REPORT_H_

#include <cstdint>

#include "meshcalc/model/network_model.h"
#include "meshcalc/report_buffer.h"

// What the report needs from the frame besides the model.
struct ReportContext {
  uint16_t this_system = 0;
  uint16_t status_version = 35;  // network version of the status record
  uint32_t start_ticks = 0;      // TickCount at the start of the run
};

// Appends the whole report for context.this_system to buffer.
void BuildAnalysisReport(NetworkModel* model, const ReportContext& context,
                         ReportBuffer* buffer);

// Ends the report with 0x1A and appends it to LOCAL.NET as e-mail for
// user 1.
void SendFeedback(ReportBuffer* buffer);

#endif  // NETMAIL_MESHCALC_ANALYSIS_REPORT_H_
