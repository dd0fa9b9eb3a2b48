// The sections of the analysis report, in the order BuildAnalysisReport
// appends them, and the state they share while one report is built.
#ifndef NETMAIL_MESHCALC_REPORT_SECTIONS_H_
#define NETMAIL_MESHCALC_REPORT_SECTIONS_H_

#include <cstdint>
#include <string>

#include "meshcalc/model/network_model.h"
#include "meshcalc/report_buffer.h"

// Where the report's names and files come from.
struct ReportPlaces {
  std::string network_name;
  std::string network_directory;  // with trailing separator
  std::string data_directory;     // with trailing separator
};

struct ReportState {
  uint16_t this_system = 0;
  bool problems = false;          // clear: "Everything is fine."
  bool callout_problems = false;  // set: the CALLOUT warning is added
  uint16_t network_coordinator = 0;
  uint16_t group_coordinator = 0;
  uint16_t area_coordinator = 0;
};

// Position of the last node_table record of system, or -1.
int32_t FindLastNodeRecord(const NetworkModel& model, uint16_t system);

// The figure with which a lists its connection to b in CONNECT.NET, given
// back from the stored cost: (cost / 216) * LinkSpeed(a, b) in float32; -1.0
// when a has no entry or the entry does not list b.
float ListedCost(NetworkModel* model, uint16_t a, uint16_t b);

// Coordinators of this system's group and area ("Network Coordinator is"
// and the rest), also kept in state for the decoder warning.
void AppendCoordinators(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// Cost mode: links priced differently in the two directions.
void AppendCostComparison(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// Called systems that are not one hop away, then the CALLOUT.NET entries
// this system cannot call.
void AppendCalloutChecks(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// Connections that CALLOUT.NET lacks (group mode from the part lists, cost
// mode from CONNECT.NET).
void AppendMissingCallouts(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// For a coordinator: the systems of its responsibility without a route.
void AppendUnreachable(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// Hop statistics and the number of systems routed through each called one.
void AppendHopStatistics(NetworkModel* model, ReportState* state, ReportBuffer* buffer);

// The CALLOUT warning when state says so, then the decoder warning when
// DE<my_group + 256>.EXE is in neither the current directory, PATH nor the
// network directory.
void AppendWarnings(NetworkModel* model, const ReportPlaces& places, ReportState* state,
                    ReportBuffer* buffer);

// True when DE<d>.EXE can be found as the decoder check looks for it.
bool DecoderPresent(const std::string& network_directory, uint32_t d);

#endif  // NETMAIL_MESHCALC_REPORT_SECTIONS_H_
