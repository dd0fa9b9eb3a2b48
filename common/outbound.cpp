/*
 * Writes messages into packet files and gives finished packets numbered outbound names.
 * SendMessageTo works on a copy of the caller's header: it settles the list, body and target
 * fields, caps the body, puts an optional prefix and its NUL ahead of it, and hands header and
 * text to AppendToPacket for the spool packet named from the directory and the run's instance.
 * SendMessage does the same for the run's network directory. FinishSpool and MoveToOutbound both
 * rely on ClaimNumberedName, which tries numbered targets with a rename that never replaces.
 */
#include "common/outbound.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/packet_writer.h"
#include "common/run_values.h"

namespace {

// Tries base-0 .. base-999 until a rename succeeds or fails for another
// reason than an existing target.
template <typename NameOf>
void ClaimNumberedName(const std::string& source, NameOf name_of) {
  for (int n = 0; n <= 999; ++n) {
    const RenameResult result = PlatformRenameNoReplace(source, name_of(n));
    // Stops on success and on any failure other than an existing target, so such a failure is not
    // retried under the next number; after n = 999 the source keeps its name.
    if (result != RenameResult::kTargetExists) return;
  }
}

}  // namespace

bool SendMessageTo(const std::string& directory, NetMessageHeader* header,
                   const uint16_t* list, const uint8_t* body,
                   const char* prefix) {
  // The caller's header is copied back only when the packet was opened, so a failed open leaves it
  // as it was passed.
  NetMessageHeader sent = *header;
  if (list == nullptr) sent.list_count = 0;
  if (body == nullptr) sent.length = 0;
  // A recipient list takes the place of the single target system, so to_system is zeroed whenever
  // list entries go out.
  if (sent.list_count != 0) sent.to_system = 0;
  // The cap applies to the body alone, before the prefix is added: a 40000-byte body with prefix
  // "ABC" ends at 32755 + 4 = 32759.
  if (sent.length > kMaxSentBody) sent.length = kMaxSentBody;
  std::string text;
  if (prefix != nullptr && prefix[0] != '\0') {
    text = prefix;
    text += '\0';
  }
  if (sent.length > 0) text.append(reinterpret_cast<const char*>(body), sent.length);
  // The length now counts prefix, NUL and body: prefix "ABC" with 10 body bytes gives 14.
  sent.length = static_cast<uint32_t>(text.size());
  bool opened = false;
  const bool written = AppendToPacket(SpoolPacketName(directory, CurrentRun().instance), sent,
                                      list, text, &opened);
  if (opened) *header = sent;
  return written;
}

bool SendMessage(NetMessageHeader* header, const uint16_t* list,
                 const uint8_t* body, const char* prefix) {
  return SendMessageTo(CurrentRun().network_directory, header, list, body, prefix);
}

void FinishSpool(const std::string& path, const std::string& directory) {
  // The suffix comparison ignores case, so "done.net" also counts as already outbound; a path of
  // four characters or fewer always goes through the rename.
  if (path.size() > 4 && EqualsIgnoreCase(path.substr(path.size() - 4), ".NET")) return;
  ClaimNumberedName(path, [&](int n) { return MailsortOutboundName(directory, n); });
}

void MoveToOutbound(const std::string& directory, const std::string& name) {
  ClaimNumberedName(directory + name, [&](int n) {
    return MeshcalcOutboundName(directory, static_cast<unsigned>(n));
  });
}

bool AppendMessage(const std::string& name, const NetMessageHeader& header,
                   const uint16_t* list, const uint8_t* body) {
  // Only the low 16 bits choose how many body bytes are written (a length of 70000 writes 4464),
  // while the header keeps its full length.
  const size_t body_bytes = body != nullptr ? (header.length & 0xFFFFu) : 0;
  bool opened = false;
  const bool written =
      AppendToPacket(NamedNetFileName(CurrentRun().network_directory, name), header, list,
                     std::string_view(reinterpret_cast<const char*>(body), body_bytes), &opened);
  // A failed open prints the notice, but the returned value is still the write result.
  if (!opened) ConsoleWrite("\nCan't open file.\n");
  return written;
}
