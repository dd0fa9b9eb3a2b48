// LoadAndAnalyze, the one entry point of the network model: reads
// bbslist.0, checks the needed files, sizes the tables, loads the callout
// list, the system list and the connection data in order, and computes the
// routes.
//
// bbslist.0: an optional first line "~stamp"; then optionally ':' followed
// by option letters (upper case: 'A' all parts, 'G' group routes) for
// group mode; then part numbers separated by any non-digits (1..255 kept,
// in order, repetitions included).
#ifndef NETMAIL_MESHCALC_MODEL_ANALYSIS_DRIVER_H_
#define NETMAIL_MESHCALC_MODEL_ANALYSIS_DRIVER_H_

#include <functional>
#include <string>

#include "meshcalc/model/connect_list.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/network_model.h"
#include "meshcalc/model/node_sort.h"
#include "meshcalc/model/route_computation.h"
#include "meshcalc/model/system_list.h"

// Phases of the analysis, reported to an observer as each one ends.
enum class AnalysisPhase { kRead, kSort, kConnections, kRoutes };

// Called at the end of each phase that ran (the benchmark times them).
using PhaseObserver = std::function<void(AnalysisPhase)>;

// The steps of the analysis that more than one algorithm can make with the
// same result. The program runs these; the tests and the benchmark hold the
// reference algorithms (straight scans and the selection sort) against them.
struct AnalysisSteps {
  SystemListParser parse_system_list = ParseSystemList;
  NodeSorter sort_nodes = SortDistinctOrTournament;
  void (*read_connect_net)(NetworkModel* model) = ReadConnectNet;
  int32_t (*find_first_connect_index)(NetworkModel* model, uint16_t system) =
      FindFirstConnectIndex;
  void (*compute_routes)(NetworkModel* model) = ComputeRoutes;
};

// Sets the mode flags and part_numbers of model from bbslist.0's text.
void ParseBbslistIndex(const std::string& text, NetworkModel* model);

// Runs the analysis over model->directory for model->this_system. On
// return has_node_table is false when the analysis could not begin (no
// system number, missing files or no CALLOUT.NET, each with its progress
// message); otherwise the node table is loaded, sorted and, unless the
// connection data was missing, routed.
void LoadAndAnalyze(NetworkModel* model, const PhaseObserver& observer = nullptr,
                    const AnalysisSteps& steps = AnalysisSteps{});

#endif  // NETMAIL_MESHCALC_MODEL_ANALYSIS_DRIVER_H_
