/*
 * Forwards a message into another network of the board. ReturnAddressLine rebuilds the sender line
 * so replies can find their way back through the source network. ForwardToNetwork keeps the title,
 * swaps in that line, readdresses the header from the target network's own system, and appends the
 * result to the target's spool packet. A forward that goes through is noted as an outcome and
 * counted under the target network's name.
 */
#include "mailsort/delivery/mail_forwarding.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/packet_writer.h"
#include "common/run_values.h"
#include "mailsort/core/message_outcome.h"

namespace {

// True only for a nonempty run of digits reaching the end of the text.
bool AllDigits(const std::string& text, size_t from) {
  if (from >= text.size()) return false;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string ReturnAddressLine(const std::string& sender, uint16_t from_user,
                              uint16_t from_system, const std::string& source_name) {
  std::string prefix;
  std::string bare;
  const size_t last_pair = sender.rfind("``");
  if (sender.compare(0, 2, "``") == 0 && last_pair != std::string::npos && last_pair >= 2) {
    prefix = sender.substr(0, last_pair + 2) + " ";
    if (from_user == 0) bare = sender.substr(last_pair + 2);
  } else {
    std::string s = sender;
    const size_t hash = s.rfind('#');
    if (hash != std::string::npos && AllDigits(s, hash + 1)) {
      s.erase(hash);
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    if (!s.empty()) {
      if (from_user != 0) {
        prefix = "``" + s + "`` ";
      } else {
        bare = s;
      }
    }
  }
  if (!bare.empty()) {
    return Format("%s%s@%u.%s\r\n", prefix.c_str(), bare.c_str(), from_system,
                  source_name.c_str());
  }
  return Format("%s#%u@%u.%s\r\n", prefix.c_str(), from_user, from_system, source_name.c_str());
}

bool ForwardToNetwork(NetMessageHeader header, const std::string& body, int target_network,
                      const std::string& prefix, const std::vector<uint16_t>* list,
                      int source_network) {
  const RunValues& run = CurrentRun();
  // Bad network indexes, a title without its NUL in the first 80 bytes and a sender line without a
  // CR within 200 bytes all return true with nothing written. Only a failed append returns false.
  if (target_network < 0 || target_network >= static_cast<int>(run.networks.size()) ||
      source_network < 0 || source_network >= static_cast<int>(run.networks.size())) {
    return true;
  }
  const size_t title_end = body.find('\0');
  if (title_end == std::string::npos || title_end >= 80) return true;
  const size_t sender_start = title_end + 1;
  const size_t cr = body.find('\r', sender_start);
  if (cr == std::string::npos || cr - sender_start >= 200) return true;
  const std::string sender = body.substr(sender_start, cr - sender_start);
  size_t rest = cr + 1;
  // The LF after the CR is optional.
  if (rest < body.size() && body[rest] == '\n') ++rest;

  const NetworkRecord& target = run.networks[target_network];
  const std::string line = ReturnAddressLine(sender, header.from_user, header.from_system,
                                             run.networks[source_network].net_name);
  const bool with_prefix =
      header.main_type == kMainEmailByName || header.main_type == kMainPostByTypeText;
  std::string out;
  if (with_prefix) {
    out += prefix;
    out += '\0';
  }
  out.append(body, 0, sender_start);
  out += line;
  out.append(body, rest, std::string::npos);

  // The message now comes from the target network's own system, with user 0.
  header.from_system = target.net_system;
  header.from_user = 0;
  header.length = static_cast<uint32_t>(out.size());
  const bool has_list = list != nullptr && !list->empty();
  header.list_count = has_list ? static_cast<uint16_t>(list->size()) : 0;
  // When a recipient list travels with the message, to_system is set to 0.
  if (header.list_count != 0) header.to_system = 0;

  if (!AppendToPacket(SpoolPacketName(target.net_directory, run.instance), header,
                      has_list ? list->data() : nullptr, out)) {
    return false;
  }
  NoteOutcome({MessageOutcome::kForward, 0, "into " + target.net_name});
  ++CurrentRun().message_counts.forwarded[target.net_name];
  return true;
}
