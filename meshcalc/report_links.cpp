// The report sections about this system's own links: costs in both
// directions, the callout list against the connection data, and the
// connections that the callout list lacks.
#include "common/log_console.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/report_sections.h"

namespace {

// The figure of a stored link cost, as ListedCost gives it back.
float ListedFigure(NetworkModel* model, float cost, uint16_t a, uint16_t b) {
  // For example, a stored 0.5 on a link whose speed is 2400 gives 0.5 / 216 * 2400, about 5.56.
  return (cost / 216.0f) * static_cast<float>(LinkSpeed(model, a, b));
}

// problems is set even when the text was dropped for lack of room, because the result of
// AppendReportText is not checked.
void AppendFlagged(ReportBuffer* buffer, ReportState* state, const std::string& text) {
  AppendReportText(buffer, text);
  state->problems = true;
}

// A line about a link the callout list lacks, then the advice to add it.
void AppendMissingCallout(ReportBuffer* buffer, ReportState* state, const std::string& line) {
  AppendReportText(buffer, line);
  AppendReportText(buffer, "  -> Add to CALLOUT.NET.\r\n");
  // Only callout_problems is set here; problems is left as it was.
  state->callout_problems = true;
}

// A part list entry: words[0] = L, words[1] = key, words[2..L-1] listed.
struct PartEntry {
  const uint16_t* words;
  uint32_t length;
};

// Reads the entry that starts at entries[i] in the slot's word array. A stated length L that would
// run past the end of the array is cut to the words that remain, so the loops below stay inside
// it.
PartEntry EntryAt(const PartListSlot& slot, size_t i) {
  const uint32_t start = slot.entries[i];
  const uint32_t available = static_cast<uint32_t>(slot.words.size() - start);
  uint32_t length = slot.words[start];
  if (length > available) length = available;
  return PartEntry{slot.words.data() + start, length};
}

void AppendMissingFromParts(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const uint16_t me = state->this_system;
  for (const PartListSlot& slot : model->part_lists) {
    for (size_t i = 0; i < slot.entries.size(); ++i) {
      const PartEntry entry = EntryAt(slot, i);
      // An entry needs at least two words to have a key.
      if (entry.length < 2) continue;
      const uint16_t key = entry.words[1];
      for (uint32_t w = 2; w < entry.length; ++w) {
        const uint16_t x = entry.words[w];
        // Entries keyed by this system list whom it reaches. Entries keyed by other systems matter
        // only when they list this system.
        if (key == me) {
          const bool known = FindCalloutIndex(model, x) != -1;
          // When x lists this system back, the link runs both ways and only a missing CALLOUT.NET
          // entry is reported. Otherwise the missing way back is reported, and it is flagged only
          // when the callout entry is missing too.
          if (IsListed(model, x, me)) {
            if (!known) {
              AppendMissingCallout(buffer, state,
                                   Format("Can connect with @%u, but isn't in CALLOUT.NET", x));
            }
          } else if (known) {
            // A one-way link that already has a callout entry is reported without setting either
            // flag.
            AppendReportText(buffer, Format("Can call @%u, but it can't call back.\r\n", x));
          } else {
            AppendMissingCallout(buffer, state,
                                 Format("Can call @%u, but it can't call back, and it isn't "
                                        "in CALLOUT.NET\r\n", x));
          }
        } else if (x == me && !IsListed(model, me, key)) {
          if (FindCalloutIndex(model, key) != -1) {
            AppendReportText(buffer, Format("@%u can call, but can't call it back.\r\n", key));
          } else {
            AppendMissingCallout(buffer, state,
                                 Format("@%u can call, but can't call it back, and it isn't "
                                        "in CALLOUT.NET\r\n", key));
          }
        }
      }
    }
  }
}

void AppendMissingFromConnect(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const uint16_t me = state->this_system;
  const int32_t e = FindConnectIndex(model, me);
  if (e >= 0) {
    // A copy: the lookups below may rebuild indexes but never the table.
    const std::span<uint16_t> listed = model->connect_table[e].neighbors;
    const std::vector<uint16_t> neighbors(listed.begin(), listed.end());
    for (uint16_t x : neighbors) {
      const int32_t k = FindCalloutIndex(model, x);
      // k == -1 means there is no callout entry, so the advice is to add one or to drop the
      // connection. An entry with '~' is named instead. Any other entry is fine and skips the
      // closing lines.
      if (k == -1) {
        AppendReportText(buffer, Format("Can call system @%u, but isn't in CALLOUT.NET.\r\n", x));
        AppendReportText(buffer,
                         "  -> Add to CALLOUT.NET, or tell coordinator to remove connection.\r\n");
      } else if (model->callout_table[k].flags & kCalloutTilde) {
        AppendReportText(buffer,
                         Format("Can call system @%u, but has ~ modifier in CALLOUT.NET.\r\n", x));
        AppendReportText(buffer, "  -> Remove ~ modifier in CALLOUT.NET.\r\n");
      } else {
        continue;
      }
      // Each reported neighbour ends in a blank line and sets both flags.
      AppendFlagged(buffer, state, "\r\n");
      state->callout_problems = true;
    }
  }
  // Second pass: systems whose CONNECT.NET entry lists this one but which have no callout entry
  // here. A system that lists this one twice is reported twice.
  for (const ConnectEntry& f : model->connect_table) {
    for (uint16_t x : f.neighbors) {
      if (x != me || FindCalloutIndex(model, f.system) != -1) continue;
      AppendReportText(buffer, Format("System @%u can call, but isn't in CALLOUT.NET.\r\n", f.system));
      AppendReportText(buffer, "  -> Add to CALLOUT.NET, using ~ modifier\r\n");
      AppendFlagged(buffer, state, "\r\n");
      state->callout_problems = true;
    }
  }
}

}  // namespace

// Scans from the end so that when b is listed more than once, the last listing wins, as the test
// with 2 listed twice expects.
float ListedCost(NetworkModel* model, uint16_t a, uint16_t b) {
  const int32_t e = FindConnectIndex(model, a);
  if (e < 0) return -1.0f;
  const ConnectEntry& entry = model->connect_table[e];
  for (size_t j = entry.neighbors.size(); j-- > 0;) {
    if (entry.neighbors[j] == b) return ListedFigure(model, entry.costs[j], a, b);
  }
  return -1.0f;
}

void AppendCostComparison(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const uint16_t me = state->this_system;
  AppendReportText(buffer, Format("Using bias of %7.5f $/k/hop.\r\n\r\n", model->routing_bias));
  const int32_t e = FindConnectIndex(model, me);
  if (e >= 0) {
    const ConnectEntry entry = model->connect_table[e];
    for (size_t j = 0; j < entry.neighbors.size(); ++j) {
      const uint16_t x = entry.neighbors[j];
      const float out = ListedFigure(model, entry.costs[j], me, x);
      const float back = ListedCost(model, x, me);
      // Figures that are equal in both directions are skipped. back is -1 when x has no entry or
      // does not list this system, and that is reported as no way back.
      if (out == back) continue;
      if (back < 0) {
        AppendFlagged(buffer, state,
                      Format("Can call system @%u for %5.2f, but it can't call back.\r\n", x, out));
      } else {
        AppendFlagged(buffer, state,
                      Format("Can call system @%u for %5.2f, but it calls back at %5.2f.\r\n", x,
                             out, back));
      }
    }
  }
  // Reverse direction: every entry that lists this system is reported when this system does not
  // list that one back. Links priced differently in the two directions were already covered above.
  for (size_t i = 0; i < model->connect_table.size(); ++i) {
    const ConnectEntry& f = model->connect_table[i];
    for (size_t j = 0; j < f.neighbors.size(); ++j) {
      if (f.neighbors[j] != me) continue;
      const float in = ListedFigure(model, f.costs[j], f.system, me);
      if (ListedCost(model, me, f.system) < 0) {
        AppendFlagged(buffer, state,
                      Format("System @%u can call for %5.2f, but can't call it back.\r\n",
                             f.system, in));
      }
    }
  }
}

void AppendCalloutChecks(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  const uint16_t me = state->this_system;
  for (const CalloutEntry& c : model->callout_table) {
    // The last node record decides, and systems without a record are skipped. A system with no
    // route shows its stored hop count, such as 10000 in the tests.
    const int32_t r = FindLastNodeRecord(*model, c.system);
    if (r < 0 || model->node_table[r].hops == 1) continue;
    AppendFlagged(buffer, state,
                  Format("Can connect with system @%u, but is %u hops away.\r\n", c.system,
                         static_cast<unsigned>(static_cast<uint16_t>(model->node_table[r].hops))));
  }
  // This blank line is appended even when nothing was flagged, as the last test case shows.
  AppendReportText(buffer, "\r\n");

  for (const CalloutEntry& c : model->callout_table) {
    float out, back;
    // Group mode has no prices, so listing alone decides, with 0 standing for listed and -1 for
    // not listed.
    if (model->group_mode) {
      out = IsListed(model, me, c.system) ? 0.0f : -1.0f;
      back = IsListed(model, c.system, me) ? 0.0f : -1.0f;
    } else {
      out = ListedCost(model, me, c.system);
      back = ListedCost(model, c.system, me);
    }
    // Entries this system can call are fine. With no link in either direction, the advice is to
    // remove the entry. With only the inbound direction, the entry needs '~', and one that already
    // has it is skipped.
    if (out >= 0) continue;
    if (back < 0) {
      AppendReportText(
          buffer, Format("System @%u is listed in CALLOUT.NET, but can't connect with it.\r\n",
                         c.system));
      AppendReportText(buffer, "  -> Remove from CALLOUT.NET.\r\n");
    } else if (c.flags & kCalloutTilde) {
      continue;
    } else {
      AppendReportText(buffer,
                       Format("System @%u is listed in CALLOUT.NET, but can't call it.\r\n", c.system));
      AppendReportText(buffer, "  -> Use ~ modifier.\r\n");
    }
    AppendFlagged(buffer, state, "\r\n");
    state->callout_problems = true;
  }
}

void AppendMissingCallouts(NetworkModel* model, ReportState* state, ReportBuffer* buffer) {
  if (model->group_mode) {
    AppendMissingFromParts(model, state, buffer);
  } else {
    AppendMissingFromConnect(model, state, buffer);
  }
}
