/*
 * Builds the help text in a fixed order: the version line, the usage line, the shared
 * startup-argument paragraph, meshcalc's own options, the shared usage-request paragraph, and then
 * exit statuses.
 */
#include "meshcalc/usage_text.h"

#include "common/log_console.h"
#include "common/usage_request.h"

std::string MeshcalcUsage() {
  // Only this first block goes through Format, to fill %d with kVersion. The shared paragraphs and
  // option lines are joined by plain concatenation, so a percent sign in them is printed as it
  // stands.
  return Format(
      "meshcalc version %d: computes every system's route, hop count and cost in\n"
      "one network and writes the routing database; mails an analysis report to\n"
      "the sysop on request.\n"
      "\n"
      "Usage: meshcalc [!config-path] [.network] [B<bias>] [D] [Y]\n"
      "\n",
      kVersion) +
      kStartupArgumentsUsage +
      "  B<bias>       routing bias in dollars per kilobyte per hop (default\n"
      "                0.001); used only when the status record is upgraded\n"
      "  D             quiet: no progress; prints the connection listing at the end\n"
      "  Y             build the analysis report and mail it to the sysop (user 1)\n"
      "                through LOCAL.NET; the next mailsort run delivers it\n" +
      kUsageRequestsUsage +
      "Letters may be given in either case; any other argument is ignored.\n"
      "\n"
      "Exit status: 0 after a run; 255 when the configuration or status file is\n"
      "missing or nothing could be analyzed; 1 when memory runs out.\n"
      "\n"
      "See meshcalc(8) and the sysop's guide (guide.md).\n";
}
