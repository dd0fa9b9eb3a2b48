#include "meshcalc/analysis_report.h"

namespace {

// NOT BUILT YET: the report text (coordinators, costs, callout checks,
// unreachable systems, hop statistics, system-number checks). Appends
// nothing.
void BuildAnalysisReportNotBuilt(NetworkModel* /*model*/, const ReportContext& /*context*/,
                                 ReportBuffer* /*buffer*/) {}

// NOT BUILT YET: sending the report to LOCAL.NET. Sends nothing.
void SendFeedbackNotBuilt(ReportBuffer* /*buffer*/) {}

}  // namespace

void BuildAnalysisReport(NetworkModel* model, const ReportContext& context,
                         ReportBuffer* buffer) {
  BuildAnalysisReportNotBuilt(model, context, buffer);
}

void SendFeedback(ReportBuffer* buffer) { SendFeedbackNotBuilt(buffer); }
