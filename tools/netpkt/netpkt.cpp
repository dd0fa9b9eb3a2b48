// netpkt: looks at packet files without changing them, and makes packets
// from a text description.
//
//   netpkt list [--json] PACKET     every message, as mailsort will walk it
//   netpkt check [--json] PACKET    would mailsort repair it, and where
//   netpkt make [--append] DESCRIPTION PACKET
//   netpkt bad [--json] LOCAL.BAD   what repairs skipped
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/skipped_records.h"
#include "common/usage_request.h"
#include "tools/netpkt/json_text.h"
#include "tools/netpkt/packet_description.h"
#include "tools/netpkt/packet_walk.h"
#include "tools/netpkt/trial_repair.h"

namespace {

// Status for wrong arguments and for files that cannot be read or written; statuses 0, 1 and 3
// come from the commands themselves, as the usage text lists.
constexpr int kUsageError = 2;
// Most body bytes a listing previews per message; the bad command shows four times as many (288)
// for each skipped record.
constexpr size_t kPreviewBytes = 72;

const char kUsage[] =
    "netpkt: looks at packet files without changing them, and makes packets.\n"
    "\n"
    "Usage:\n"
    "  netpkt list [--json] PACKET\n"
    "      every message as mailsort will walk it: offset, header fields, type,\n"
    "      what mailsort does with it (take, refuse <code>, skip), body preview;\n"
    "      where the packet is damaged, the repair mailsort would make there\n"
    "  netpkt check [--json] PACKET\n"
    "      whether mailsort would repair the packet, and where; changes nothing\n"
    "      exit status 0: sound; 1: mailsort would repair it; 3: mailsort would\n"
    "      print \"Error.\" (repair impossible)\n"
    "  netpkt make [--append] DESCRIPTION PACKET\n"
    "      writes (or appends to) a packet made from a text description\n"
    "  netpkt bad [--json] LOCAL.BAD\n"
    "      the records of the copy of what repairs skipped\n"
    "\n"
    "Exit status 2: wrong arguments or a file that cannot be read or written.\n"
    "The description format is in the sysop's guide (guide.md).\n";

// Loads the whole file; on failure it names the path on stderr and hands back the empty optional,
// which every command turns into status 2.
std::optional<std::string> ReadInput(const std::string& path) {
  auto bytes = LoadTextFile(path);
  if (!bytes) std::fprintf(stderr, "netpkt: cannot read %s\n", path.c_str());
  return bytes;
}

// The header's fields as JSON members without braces, so List can splice them into a message
// object between the offset and the list.
std::string HeaderJson(const NetMessageHeader& h) {
  return Format(
      "\"to_system\": %u, \"to_user\": %u, \"from_system\": %u, \"from_user\": %u, "
      "\"main_type\": %u, \"minor_type\": %u, \"list_count\": %u, \"timestamp\": %u, "
      "\"length\": %u, \"method\": %u",
      h.to_system, h.to_user, h.from_system, h.from_user, h.main_type, h.minor_type,
      h.list_count, h.timestamp, h.length, h.method);
}

// One repair as a JSON object; covered goes through JsonString, and the end-to-end test decodes it
// back to the covered bytes, damage included.
std::string RepairJson(const TrialRepairStep& step) {
  return Format("{\"offset\": %llu, \"skipped\": %u, \"covered\": ",
                static_cast<unsigned long long>(step.offset), step.skipped) +
         JsonString(step.covered) + "}";
}

// Two text lines for one repair: the offset padded to eight columns like a message line, the count
// of bytes stepped over, and a preview of the bytes the filler covers.
std::string StepText(const TrialRepairStep& step) {
  return Format("@%-7llu REPAIR: a filler replaces the header here and steps over %u bytes;\n"
                "         the message whose header stood here is lost: ",
                static_cast<unsigned long long>(step.offset), step.skipped) +
         "\"" + Preview(step.covered, kPreviewBytes) + "\"\n";
}

// Each listed system as " @n", so it follows the list count directly, e.g. count 2 with systems 5
// and 9 prints "list 2 @5 @9".
std::string ListText(const std::vector<uint16_t>& list) {
  std::string out;
  for (uint16_t system : list) out += Format(" @%u", system);
  return out;
}

// Summary of the walk: how many messages mailsort would take, refuse, skip.
struct Counts {
  // Only judged messages are counted; the fillers that repairs put in are reported as repairs and
  // left out.
  int take = 0, refuse = 0, skip = 0;
};

// Runs the trial repair in memory, walks the repaired bytes and prints each message with
// mailsort's verdict, or the repair in its place; returns 0 once the file is read, damaged or not.
int List(const std::string& path, bool json) {
  const auto original = ReadInput(path);
  if (!original) return kUsageError;
  const TrialRepair trial = TryRepair(*original);
  const std::string& walked = trial.repaired;
  // Offsets where a filler now stands, looked up for each walked message.
  std::set<uint64_t> repaired_at;
  for (const auto& step : trial.steps) repaired_at.insert(step.offset);
  bool ends_exactly = false;
  // The walk runs over the repaired image; its own ends_exactly only feeds the JSON summary.
  const auto messages = WalkPacket(walked, &ends_exactly);

  // Burst tracking sees every walked message before any is judged, since Judge takes the tracker
  // along with each header.
  const BurstTracker tracker = TrackBursts(messages);
  Counts counts;
  std::string out;
  if (json) {
    out += "{\"file\": " + JsonString(path) +
           Format(", \"length\": %zu, \"messages\": [", original->size());
  }
  bool first = true;
  for (const WalkedMessage& m : messages) {
    // A message at a repair offset is the filler mailsort would write; the repair steps found
    // there are printed instead, and the message is neither judged nor counted.
    if (repaired_at.count(m.offset) != 0) {
      for (const auto& step : trial.steps) {
        if (step.offset != m.offset) continue;
        if (json) {
          out += std::string(first ? "" : ", ") + "{\"offset\": " + std::to_string(m.offset) +
                 ", \"repair\": " + RepairJson(step) + "}";
        } else {
          out += StepText(step);
        }
      }
      first = false;
      continue;
    }
    // VerdictWord gives the printed word, and detail the reason printed after a colon when it is
    // not empty, e.g. "refuse 4: unknown message type".
    const Verdict verdict = Judge(m.header, tracker);
    if (verdict.kind == Verdict::kTake) ++counts.take;
    if (verdict.kind == Verdict::kRefuse) ++counts.refuse;
    if (verdict.kind == Verdict::kSkip) ++counts.skip;
    const NetMessageHeader& h = m.header;
    if (json) {
      out += std::string(first ? "" : ", ") + "{\"offset\": " + std::to_string(m.offset) + ", " +
             HeaderJson(h) + ", \"list\": [";
      for (size_t i = 0; i < m.list.size(); ++i) {
        out += (i ? ", " : "") + std::to_string(m.list[i]);
      }
      out += "], \"type_name\": " + JsonString(TypeName(h)) +
             ", \"mailsort\": " + JsonString(VerdictWord(verdict)) +
             ", \"reason\": " + JsonString(verdict.detail) +
             Format(", \"plausible\": %s, \"complete\": %s", m.plausible ? "true" : "false",
                    m.complete ? "true" : "false") +
             ", \"time\": " + JsonString(UtcText(h.timestamp)) +
             ", \"body\": " + JsonString(m.body) + "}";
    } else {
      out += Format("@%-7llu %s (%u/%u)  %s%s%s\n", static_cast<unsigned long long>(m.offset),
                    TypeName(h).c_str(), h.main_type, h.minor_type, VerdictWord(verdict).c_str(),
                    verdict.detail.empty() ? "" : ": ", verdict.detail.c_str());
      out += Format("         to #%u @%u  from #%u @%u  list %u%s  length %u  method %u  %s\n",
                    h.to_user, h.to_system, h.from_user, h.from_system, h.list_count,
                    ListText(m.list).c_str(), h.length, h.method, UtcText(h.timestamp).c_str());
      // "implausible header" is named when a message is both implausible and cut off by the end of
      // the file.
      if (!m.plausible || !m.complete) {
        out += std::string("         damaged: ") +
               (!m.plausible ? "implausible header" : "runs past the end of the file") + "\n";
      }
      out += "         \"" + Preview(m.body, kPreviewBytes) + "\"\n";
    }
    first = false;
  }
  // ends_exactly is true only when both the trial repair and the walk of the repaired image report
  // ending exactly.
  if (json) {
    out += Format("], \"take\": %d, \"refuse\": %d, \"skip\": %d, \"repairs\": %zu, "
                  "\"ends_exactly\": %s}\n",
                  counts.take, counts.refuse, counts.skip, trial.steps.size(),
                  trial.ends_exactly && ends_exactly ? "true" : "false");
  } else {
    out += Format("%s: %zu bytes; mailsort would take %d, refuse %d, skip %d; %zu repair%s\n",
                  path.c_str(), original->size(), counts.take, counts.refuse, counts.skip,
                  trial.steps.size(), trial.steps.size() == 1 ? "" : "s");
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Decides from the trial repair alone, without walking messages, and returns the status it prints:
// 0 sound, 1 repairable, 3 for a repair that cannot finish.
int Check(const std::string& path, bool json) {
  const auto original = ReadInput(path);
  if (!original) return kUsageError;
  const TrialRepair trial = TryRepair(*original);
  // ends_exactly is tested first, so a trial that fails after some steps still gives 3, not 1; one
  // step with ends_exactly true gives 1.
  const int status = !trial.ends_exactly ? 3 : trial.steps.empty() ? 0 : 1;
  const char* verdict = status == 0 ? "sound" : status == 1 ? "repair" : "error";
  std::string out;
  if (json) {
    out = "{\"file\": " + JsonString(path) + ", \"verdict\": \"" + verdict + "\", \"repairs\": [";
    for (size_t i = 0; i < trial.steps.size(); ++i) {
      out += (i ? ", " : "") + RepairJson(trial.steps[i]);
    }
    out += "], \"console\": " + JsonString(trial.console) + ", \"log\": " + JsonString(trial.log) +
           "}\n";
  } else if (status == 0) {
    out = path + ": sound; mailsort would not repair it\n";
  } else {
    out = path + (status == 1 ? ": mailsort would repair it:\n"
                              : ": mailsort could not repair it and would print \"Error.\":\n");
    for (const auto& step : trial.steps) out += StepText(step);
    out += "mailsort would print:\n" + trial.console;
    if (!trial.console.empty() && trial.console.back() != '\n') out += "\n";
    // Only the text output drops the CRs; the JSON log keeps the CR LF bytes, which the end-to-end
    // test checks in hex.
    std::string log = trial.log;  // shown without the CR of each CR LF
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    out += "and log:\n" + log;
  }
  std::fputs(out.c_str(), stdout);
  return status;
}

// Parses the whole description before touching the packet, so a description error returns 2 and
// leaves any existing packet as it was.
int Make(const std::string& description_path, const std::string& packet_path, bool append) {
  const auto text = ReadInput(description_path);
  if (!text) return kUsageError;
  std::vector<DescribedMessage> messages;
  std::string error;
  if (!ParseDescription(*text, static_cast<uint32_t>(NowSeconds()), &messages, &error)) {
    std::fprintf(stderr, "netpkt: %s: %s\n", description_path.c_str(), error.c_str());
    return kUsageError;
  }
  const std::string bytes = EncodePacket(messages);
  // Without --append the file is created or truncated; with it, only created when missing, so the
  // write below lands after the bytes already there.
  const int handle =
      ShareOpen(packet_path, append ? ShareExtra::kCreate : ShareExtra::kCreateTruncate);
  bool ok = handle >= 1;
  if (ok) {
    // The seek with origin 2 puts the write at the file's end, which for a truncated file is its
    // start; a short write counts as failure, and the handle is closed either way.
    ok = PlatformSeek(handle, 0, 2) >= 0 &&
         PlatformWrite(handle, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
    CloseFile(handle);
  }
  if (!ok) {
    std::fprintf(stderr, "netpkt: cannot write %s\n", packet_path.c_str());
    return kUsageError;
  }
  std::printf("%s: %zu message%s, %zu bytes %s\n", packet_path.c_str(), messages.size(),
              messages.size() == 1 ? "" : "s", bytes.size(), append ? "appended" : "written");
  return 0;
}

// Lists the records of the skipped-bytes copy; returns 0 when the file parses to its end as whole
// records, 1 otherwise, with the records found still printed.
int Bad(const std::string& path, bool json) {
  const auto file = ReadInput(path);
  if (!file) return kUsageError;
  bool complete = false;
  const auto records = ParseSkippedCopies(*file, &complete);
  std::string out = json ? "{\"file\": " + JsonString(path) + ", \"records\": [" : "";
  for (size_t i = 0; i < records.size(); ++i) {
    const SkippedRecord& r = records[i];
    if (json) {
      out += std::string(i ? ", " : "") +
             Format("{\"offset\": %u, \"time\": %u, \"time_text\": ", r.offset, r.time) +
             JsonString(UtcText(r.time)) + Format(", \"count\": %zu, \"bytes\": ", r.bytes.size()) +
             JsonString(r.bytes) + "}";
      continue;
    }
    out += Format("repair at offset %u on %s: %zu bytes kept\n", r.offset,
                  UtcText(r.time).c_str(), r.bytes.size());
    // The bytes begin with the header the filler replaced; whatever of
    // them still reads as messages is listed, the rest shown raw.
    bool ends_exactly = false;
    // The header of the first walked message is printed as the one the filler replaced, marked
    // when implausible; the preview below is given a limit of 288 bytes.
    const auto inside = WalkPacket(r.bytes, &ends_exactly);
    if (!inside.empty()) {
      const NetMessageHeader& h = inside[0].header;
      out += Format("  replaced header: %s (%u/%u) to #%u @%u from #%u @%u length %u%s\n",
                    TypeName(h).c_str(), h.main_type, h.minor_type, h.to_user, h.to_system,
                    h.from_user, h.from_system, h.length,
                    inside[0].plausible ? "" : " (implausible)");
    }
    out += "  \"" + Preview(r.bytes, 4 * kPreviewBytes) + "\"\n";
  }
  if (json) {
    out += Format("], \"complete\": %s}\n", complete ? "true" : "false");
  } else {
    out += Format("%s: %zu record%s%s\n", path.c_str(), records.size(),
                  records.size() == 1 ? "" : "s",
                  complete ? "" : "; the file ends inside a record or holds something else");
  }
  std::fputs(out.c_str(), stdout);
  return complete ? 0 : 1;
}

}  // namespace

// Version and help requests are looked for before the command is read, so "netpkt --help" succeeds
// with status 0.
int main(int argc, char** argv) {
  const UsageRequest request = FindUsageRequest(argc, argv);
  if (request == UsageRequest::kVersion) {
    std::fputs(VersionText("netpkt").c_str(), stdout);
    return 0;
  }
  // With no arguments at all the usage goes to stderr with status 2; an explicit help request
  // prints it to stdout with 0.
  if (request == UsageRequest::kHelp || argc < 2) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsageError : 0;
  }
  const std::string command = argv[1];
  std::vector<std::string> files;
  bool json = false;
  bool append = false;
  // Flags may come anywhere after the command and may repeat; every other argument is a file, kept
  // in order, so for make the first is the description and the second the packet.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--append") {
      append = true;
    } else {
      files.push_back(a);
    }
  }
  // --json is for every command but make, --append only for make; an unknown command, a wrong file
  // count or a misplaced flag prints usage and returns 2.
  const bool json_allowed = command != "make";
  const bool append_allowed = command == "make";
  const size_t wanted = command == "make" ? 2 : 1;
  if ((command != "list" && command != "check" && command != "make" && command != "bad") ||
      files.size() != wanted || (json && !json_allowed) || (append && !append_allowed)) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  // Set only once the arguments are accepted, so usage errors return before it; every command then
  // runs under mailsort's program kind.
  SetProgramKind(ProgramKind::kMailsort);
  if (command == "list") return List(files[0], json);
  if (command == "check") return Check(files[0], json);
  if (command == "make") return Make(files[0], files[1], append);
  return Bad(files[0], json);
}
