/*
 * Builds and sends the reply to a subs information request. SendSubsInfo first counts the
 * qualifying entries over the whole net sub table to decide whether the reply fits the memory
 * budget. It then walks every sub's entries again, keeps those whose subscriber list file exists,
 * and joins one SubsInfoLine per entry into a single text. That text goes out as one message
 * answering the request, and a log line is written only after the send succeeds.
 */
#include "mailsort/subs/subs_info.h"

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/outbound.h"
#include "common/platform_clock.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"

namespace {

constexpr size_t kLineRoom = 160;

// An entry qualifies only on the network being processed, with the public flag set and host 0.
bool Qualifies(const NetSubEntry& e) {
  return e.network == CurrentRun().network_index && (e.net_flags & kNetFlagPublic) != 0 &&
         e.host == 0;
}

// At most limit bytes of text; a 0x03 and the byte after it are left out
// but counted.
std::string ShownText(const std::string& text, size_t limit) {
  std::string out;
  // The limit counts input bytes, not output bytes: for "AB", 0x03, "cD" with limit 4, the bytes
  // A, B, 0x03 and c use up the limit, and only "AB" results.
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    if (text[i] == '\x03') {
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string SubsInfoLine(uint32_t sub, const NetSubEntry& entry) {
  const uint8_t flags = SubFlags(sub);
  uint16_t entry_count = 0;
  SubEntries(sub, &entry_count);
  std::string line =
      Format("%-7s %5u ", entry.type_string.c_str(), CurrentRun().this_system);
  std::string letters;
  if (flags & kSubFlagA) letters += 'A';
  if (entry_count > 1) letters += 'G';
  if (flags & kSubNoResend) letters += 'N';
  if (entry.net_flags & kNetFlagAutomatic) letters += 'R';
  if (flags & kSubFlagT) letters += 'T';
  // At most five letters are possible, so resize only pads; flags A and T on a sub with one entry
  // give "AT" and four blanks.
  letters.resize(6, ' ');
  line += letters;
  const std::string& description = CurrentMailsort().sub_extensions[sub].description;
  // The description is preferred and may use up to 60 bytes; the name is used only when the
  // description is empty, and is cut at 40.
  line += description.empty() ? ShownText(SubName(sub), 40) : ShownText(description, 60);
  if (entry.category != 0) line += Format("~%u", entry.category);
  line += "\r\n";
  return line;
}

bool SendSubsInfo(const NetMessageHeader& request) {
  const MailsortState& state = CurrentMailsort();
  uint64_t count = 0;
  for (const NetSubEntry& e : state.net_sub_entries) count += Qualifies(e) ? 1 : 0;
  // The budget check allows 160 bytes for each line. When no entry qualifies or there is no room,
  // nothing is sent, yet true is returned.
  if (count == 0 || !CanHold(count * kLineRoom)) return true;
  std::string text;
  for (uint32_t s = 0; s < state.sub_extensions.size(); ++s) {
    uint16_t n = 0;
    const NetSubEntry* entries = SubEntries(s, &n);
    for (uint16_t i = 0; i < n; ++i) {
      if (!Qualifies(entries[i])) continue;
      const std::string list = SubscriberListPath(entries[i]);
      // An entry with no list path or no file on disk is skipped, so fewer lines can be sent than
      // were counted above.
      if (list.empty() || !FileExists(list)) continue;
      text += SubsInfoLine(s, entries[i]);
    }
  }
  if (text.empty()) return true;
  NetMessageHeader out = ReplyHeader(request, 20, 1);
  out.length = static_cast<uint32_t>(text.size());
  if (!SendMessage(&out, nullptr, reinterpret_cast<const uint8_t*>(text.data()), nullptr)) {
    return false;
  }
  const RunValues& run = CurrentRun();
  // The network name is added to the log line only when more than one network is configured.
  if (run.networks.size() > 1) {
    LogLine(Format("+Sent subs info to @%u.%s\r\n", request.from_system, run.network_name.c_str()));
  } else {
    LogLine(Format("+Sent subs info to @%u\r\n", request.from_system));
  }
  return true;
}
