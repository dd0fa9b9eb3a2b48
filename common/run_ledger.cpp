/*
 * Turns a run's LedgerEntry into one JSON line and appends it to the run ledger. IsoTimeText
 * formats the start and end times, and CountsObject and CountObject render the RunCounts with map
 * keys in map order. RecordRunInLedger fills an entry from CurrentRun() and hands the line to
 * AppendWholeLine.
 */
#include "common/run_ledger.h"

#include <cstdlib>
#include <type_traits>

#include "common/file_names.h"
#include "common/json_text.h"
#include "common/log_console.h"
#include "common/run_values.h"

namespace {

// Every count goes through unsigned long long so that the 32-bit counts and the 64-bit
// bytes_skipped all print in full with %llu.
std::string Number(uint64_t n) { return Format("%llu", static_cast<unsigned long long>(n)); }

template <typename Key>
std::string CountObject(const std::map<Key, uint32_t>& counts) {
  std::string out = "{";
  for (const auto& [key, n] : counts) {
    // A size above 1 means a pair already follows the opening brace, so the separator goes only
    // between pairs, and an empty map gives {}.
    if (out.size() > 1) out += ", ";
    if constexpr (std::is_same_v<Key, std::string>) {
      out += JsonString(key);
    } else {
      // Integer keys such as refusal codes are written as quoted strings because JSON keys must be
      // strings. The map still orders them numerically, so "10" follows "9".
      out += JsonString(Format("%d", key));
    }
    out += ": " + Number(n);
  }
  return out + "}";
}

std::string CountsObject(const RunCounts& c) {
  return "{\"emails_delivered\": " + Number(c.emails_delivered) +
         ", \"notices\": " + Number(c.notices) +
         ", \"posts_stored\": " + CountObject(c.posts_stored) +
         ", \"refused\": " + CountObject(c.refused) +
         ", \"returned\": " + Number(c.returned) +
         ", \"forwarded\": " + CountObject(c.forwarded) +
         ", \"received_files\": " + Number(c.received_files) +
         ", \"left_for_next_run\": " + Number(c.left_for_next_run) +
         ", \"held\": " + Number(c.held) +
         ", \"repairs\": " + Number(c.repairs) +
         ", \"bytes_skipped\": " + Number(c.bytes_skipped) +
         ", \"outbound_packets\": " + Number(c.outbound_packets) + "}";
}

}  // namespace

std::string IsoTimeText(const LocalTime& t) {
  // Integer division truncates toward zero, so -1800 seconds gives -30 minutes. The sign is taken
  // from that, and the magnitude is split into hours and minutes: -30 gives -00:30, and 19800
  // seconds gives 330 minutes and +05:30.
  const int offset_minutes = t.utc_offset_seconds / 60;
  const int shown = std::abs(offset_minutes);
  return Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, offset_minutes < 0 ? '-' : '+', shown / 60, shown % 60);
}

std::string LedgerLine(const LedgerEntry& e) {
  return "{\"program\": " + JsonString(e.program) + ", \"version\": " + Format("%d", e.version) +
         ", \"network\": " + JsonString(e.network) +
         ", \"instance\": " + Format("%d", e.instance) +
         ", \"start\": " + JsonString(IsoTimeText(e.start)) +
         ", \"end\": " + JsonString(IsoTimeText(e.end)) +
         ", \"exit_status\": " + Format("%d", e.exit_status) +
         ", \"counts\": " + CountsObject(e.counts) + "}\n";
}

bool RecordRunInLedger(const std::string& program, const LocalTime& start, int exit_status) {
  const RunValues& run = CurrentRun();
  // Without the configuration there is no known log directory; returning true makes this no
  // failure for the caller.
  if (!run.configured) return true;
  LedgerEntry entry;
  entry.program = program;
  entry.version = kVersion;
  entry.network = run.network_name;
  entry.instance = run.instance;
  entry.start = start;
  entry.end = LocalNow();
  entry.exit_status = exit_status;
  entry.counts = run.counts;
  const std::string path = RunLedgerName(run.log_directory);
  if (AppendWholeLine(path, LedgerLine(entry))) return true;
  // Only a standard-error line reports the failure; the false result leaves the exit status to the
  // caller.
  ErrorLine(Format("%s: the run ledger %s cannot be written", program.c_str(), path.c_str()));
  return false;
}
