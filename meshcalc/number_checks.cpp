/*
 * Checks that every system number named in SUBS.XTR and the N*.NET files reaches a routed node,
 * and reports each one that does not. CheckSystemNumbers reads the SUBS.XTR host lines first, then
 * scans each N*.NET file with CheckNumberFile. NNALL.NET is scanned, in typed form, only when
 * SUBS.XTR could not be opened, since the SUBS.XTR hosts take its place. Every failure goes
 * through Report, which appends one line and sets the shared problems flag; no code here ever
 * clears the flag.
 */
#include "meshcalc/number_checks.h"

#include <optional>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/subs_xtr_lines.h"
#include "meshcalc/model/model_lookups.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A system that is in the list but has no route also fails, because FindRoutedNode gives no node
// for it.
bool Fails(NetworkModel* model, uint16_t system) {
  return FindRoutedNode(model, system) == nullptr;
}

void Report(const std::string& line, ReportBuffer* buffer, bool* problems) {
  AppendReportText(buffer, line);
  *problems = true;
}

// The "$" lines of this network in SUBS.XTR: network name, sub type, flags,
// host. Returns false when SUBS.XTR cannot be opened.
bool CheckSubHosts(NetworkModel* model, const ReportPlaces& places, ReportBuffer* buffer,
                   bool* problems) {
  const std::optional<std::string> text = LoadTextFile(NetworkSubsName(places.data_directory));
  if (!text) return false;
  ForEachTextLine(*text, [&](const std::string& line) {
    // Only entry lines, those starting with '$', name a host; all other lines are passed over.
    if (line[0] != '$') return;
    const SubsXtrEntryLine entry = SplitSubsXtrEntryLine(line);
    const uint16_t host = static_cast<uint16_t>(ReadDecimal(entry.host.c_str()));
    // The network name is compared without regard to case, and a host of 0 is never checked.
    if (EqualsIgnoreCase(entry.network, places.network_name) && host != 0 && Fails(model, host)) {
      Report(Format("Unknown system @%u hosting sub %s.\r\n", host, entry.type.c_str()), buffer,
             problems);
    }
  });
  return true;
}

}  // namespace

void CheckNumberFile(NetworkModel* model, const std::string& text, const std::string& file_name,
                     bool typed, ReportBuffer* buffer, bool* problems) {
  bool line_start = true;
  // number_taken records that the host of a typed line has been read. Only LF clears it and
  // line_start, so a lone CR does not start a new line.
  bool number_taken = false;
  uint16_t sub_type = 0;
  size_t p = 0;
  for (;;) {
    while (p < text.size() && !IsDigit(text[p])) {
      if (text[p] == '\n') {
        line_start = true;
        number_taken = false;
      }
      ++p;
    }
    if (p >= text.size()) return;
    uint16_t n = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
      // The value wraps modulo 65536, so the text 65537 is checked as system 1.
      n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(text[p] - '0'));
    }
    if (typed && line_start) {
      sub_type = n;
      line_start = false;
    } else if (typed && number_taken) {
      // Numbers after the host are not system numbers.
    } else {
      if (Fails(model, n)) {
        const std::string line =
            typed ? Format("Unknown system @%u listed in %s for type %u.\r\n", n,
                           file_name.c_str(), sub_type)
                  : Format("Unknown system @%u listed in %s.\r\n", n, file_name.c_str());
        Report(line, buffer, problems);
      }
      number_taken = true;
    }
  }
}

void CheckSystemNumbers(NetworkModel* model, const ReportPlaces& places, ReportBuffer* buffer,
                        bool* problems) {
  const bool have_subs_xtr = CheckSubHosts(model, places, buffer, problems);
  for (const std::string& name : PlatformFindFiles(places.network_directory, "N*.NET")) {
    const bool nnall = EqualsIgnoreCase(name, AllSubsHostName(""));
    // A SUBS.XTR that opened, even an empty one, keeps NNALL.NET unread. Its hosts were already
    // checked, and reading NNALL.NET would repeat or contradict them.
    if (nnall && have_subs_xtr) continue;
    const std::optional<std::string> text = LoadTextFile(places.network_directory + name);
    // A file that cannot be loaded is skipped without a report.
    if (!text) continue;
    CheckNumberFile(model, *text, name, nnall, buffer, problems);
  }
}
