/*
 * Runs the whole network analysis in a fixed order. It clears the model and reads bbslist.0 to
 * decide between group mode and cost mode and which parts exist, then checks that the list files
 * exist and reads CALLOUT.NET. It then sizes the tables from record counts and loads the system
 * list and its parts. Next it sorts the nodes, sets the start costs, loads the connection data and
 * computes the routes. Each failed check shows a progress line and returns before has_node_table
 * is set. The parser, sorter, CONNECT.NET reader, first-index lookup and router come from steps,
 * so reference and fast algorithms share this same sequence, and the observer hears the end of
 * each phase.
 */
#include "meshcalc/model/analysis_driver.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/model/callout_list.h"
#include "meshcalc/model/connect_list.h"
#include "meshcalc/model/list_file.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/node_sort.h"
#include "meshcalc/model/route_computation.h"
#include "meshcalc/model/system_list.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Creates directory + name holding only CR LF.
void CreateEmptyList(const std::string& path) {
  // A handle below 1 means the open failed; then nothing is written and the file stays missing for
  // the checks that follow.
  const int handle = ShareOpen(path, ShareExtra::kCreate);
  if (handle < 1) return;
  PlatformWrite(handle, "\r\n", 2);
  CloseFile(handle);
}

void Notify(const PhaseObserver& observer, AnalysisPhase phase) {
  if (observer) observer(phase);
}

}  // namespace

// A leading '~' line is skipped whole. A ':' counts only at the very start of what remains, and
// only upper-case 'A' and 'G' directly after it are options; the first other character ends them.
// After that, every run of digits is one number, so "4 :A" is cost mode with part 4.
void ParseBbslistIndex(const std::string& text, NetworkModel* model) {
  size_t p = 0;
  if (!text.empty() && text[0] == '~') {
    while (p < text.size() && text[p] != '\n') ++p;
    // Steps past the '\n'; with no newline, p ends past the text and every later p < size check
    // stops the parse.
    ++p;
  }
  if (p < text.size() && text[p] == ':') {
    model->group_mode = true;
    for (++p; p < text.size() && (text[p] == 'A' || text[p] == 'G'); ++p) {
      if (text[p] == 'A') model->all_parts = true;
      if (text[p] == 'G') model->group_routes = true;
    }
  }
  while (p < text.size()) {
    if (!IsDigit(text[p])) {
      ++p;
      continue;
    }
    uint32_t value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
      // The clamp keeps a long run such as 99999999999999 at 100000, which then fails the 1..255
      // test instead of wrapping into that range.
      value = std::min<uint32_t>(value * 10u + static_cast<uint32_t>(text[p] - '0'), 100000u);
    }
    if (value >= 1 && value <= 255) model->part_numbers.push_back(static_cast<uint16_t>(value));
  }
}

void LoadAndAnalyze(NetworkModel* model, const PhaseObserver& observer,
                    const AnalysisSteps& steps) {
  ClearModel(model);
  if (model->this_system == 0) {
    ProgressLine("No system number set in INIT");
    return;
  }
  const std::string& dir = model->directory;
  const auto index = ReadListFile(SystemListIndexName(dir));
  // With bbslist.0 the records may all be in parts, so a missing BBSLIST.NET is made empty.
  // CONNECT.NET is required only in cost mode; in group mode an empty one is made so that a later
  // fallback to cost routing can read it.
  if (index) {
    ParseBbslistIndex(*index, model);
    if (!FileExists(SystemListName(dir))) CreateEmptyList(SystemListName(dir));
    if (!FileExists(ConnectionListName(dir))) {
      if (!model->group_mode) {
        ProgressLine("No CONNECT.NET");
        return;
      }
      CreateEmptyList(ConnectionListName(dir));
    }
  } else if (!FileExists(SystemListName(dir))) {
    ProgressLine("No BBSLIST.NET or BBSLIST.0");
    return;
  }

  ReadCalloutNet(model);
  if (!model->has_callout_table) return;

  // Counts every record of the whole list and of each part with its delta part (n + kDeltaOffset),
  // so the node table and keys are reserved once. A part listed twice is counted twice, matching
  // its two loads, and part_buffer needs room only for the largest single part.
  int64_t total = CountSystemListRecords(*model, kWholeSystemList);
  int64_t largest = total;
  for (uint16_t n : model->part_numbers) {
    const int64_t c = CountSystemListRecords(*model, n) +
                      CountSystemListRecords(*model, n + kDeltaOffset);
    largest = std::max(largest, c);
    total += c;
  }
  model->node_table.reserve(static_cast<size_t>(total + 2));
  model->node_keys.reserve(static_cast<size_t>(total + 2));
  model->part_buffer.reserve(static_cast<size_t>(largest + 2));
  model->has_node_table = true;

  LoadSystemListPart(model, kWholeSystemList, steps.parse_system_list);
  for (uint16_t n : model->part_numbers) LoadSystemListPart(model, n, steps.parse_system_list);
  // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
  std::vector<NodeRecord>().swap(model->part_buffer);
  model->plus_count.assign(model->node_table.size() + 2, 0);
  Notify(observer, AnalysisPhase::kRead);

  SortNodeTable(model, steps.sort_nodes);
  // In group mode every node starts at cost 0; in cost mode only this system does and the rest
  // start unreached. These costs are not reset if group mode is dropped below.
  for (NodeRecord& r : model->node_table) {
    if (model->group_mode) {
      r.cost = 0.0f;
    } else {
      r.cost = r.system == model->this_system ? 0.0f : kUnreachedCost;
    }
  }
  Notify(observer, AnalysisPhase::kSort);

  // CONNECT.0 (part 0) is always loaded last. With 'A' every listed part's file is loaded;
  // otherwise only this system's group, and only with 'G' and a known my_group.
  if (model->group_mode) {
    if (model->all_parts) {
      for (uint16_t n : model->part_numbers) LoadConnectPart(model, n);
    } else if (model->my_group != 0 && model->group_routes) {
      LoadConnectPart(model, model->my_group);
    }
    LoadConnectPart(model, 0);
    // No part file could be read, so group mode and its options are dropped and routing falls back
    // to CONNECT.NET.
    if (model->part_lists.empty()) {
      model->group_mode = false;
      model->all_parts = false;
      model->group_routes = false;
    }
  }
  if (!model->group_mode) {
    steps.read_connect_net(model);
    if (!model->has_connect_table) return;
  }
  Notify(observer, AnalysisPhase::kConnections);

  ProgressLine("About to analyze...");
  // In cost mode routes are computed only when this system has a CONNECT.NET entry; otherwise
  // nodes keep their start costs and stay unrouted.
  if (model->group_mode || steps.find_first_connect_index(model, model->this_system) >= 0) {
    steps.compute_routes(model);
  }
  // plus_count is only needed while routing and is freed here.
  std::vector<uint8_t>().swap(model->plus_count);
  if (model->group_routes) ShareGroupRoutes(model);
  Notify(observer, AnalysisPhase::kRoutes);
}
