#include "common/file_names.h"
#include "common/outbound.h"

#include <cstring>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"

namespace {

// Tries base-0 .. base-999 until a rename succeeds or fails for another
// reason than an existing target.
template <typename NameOf>
void ClaimNumberedName(const std::string& source, NameOf name_of) {
  for (int n = 0; n <= 999; ++n) {
    const RenameResult result = PlatformRenameNoReplace(source, name_of(n));
    if (result != RenameResult::kTargetExists) return;
  }
}

}  // namespace

void SendMessageTo(const std::string& directory, NetMessageHeader* header,
                   const uint16_t* list, const uint8_t* body,
                   const char* prefix) {
  const int handle = ShareOpen(SpoolPacketName(directory, CurrentRun().instance), ShareExtra::kCreate);
  if (handle < 1) return;
  PlatformSeek(handle, 0, 2);
  if (list == nullptr) header->list_count = 0;
  if (body == nullptr) header->length = 0;
  if (header->list_count != 0) header->to_system = 0;
  if (header->length > kMaxSentBody) header->length = kMaxSentBody;
  const uint32_t body_bytes = header->length;
  const bool has_prefix = prefix != nullptr && prefix[0] != '\0';
  const size_t prefix_size = has_prefix ? std::strlen(prefix) + 1 : 0;
  header->length += static_cast<uint32_t>(prefix_size);
  WriteMessage(handle, *header, list, nullptr, 0);
  if (has_prefix) PlatformWrite(handle, prefix, prefix_size);
  if (body_bytes > 0) PlatformWrite(handle, body, body_bytes);
  CloseFile(handle);
}

void SendMessage(NetMessageHeader* header, const uint16_t* list,
                 const uint8_t* body, const char* prefix) {
  SendMessageTo(CurrentRun().network_directory, header, list, body, prefix);
}

void FinishSpool(const std::string& path, const std::string& directory) {
  if (path.size() > 4 && EqualsIgnoreCase(path.substr(path.size() - 4), ".NET")) return;
  ClaimNumberedName(path, [&](int n) { return MailsortOutboundName(directory, n); });
}

void MoveToOutbound(const std::string& directory, const std::string& name) {
  ClaimNumberedName(directory + name, [&](int n) {
    return MeshcalcOutboundName(directory, static_cast<unsigned>(n));
  });
}

void AppendMessage(const std::string& name, const NetMessageHeader& header,
                   const uint16_t* list, const uint8_t* body) {
  const int handle = ShareOpen(NamedNetFileName(CurrentRun().network_directory, name), ShareExtra::kCreate);
  if (handle < 1) {
    ConsoleWrite("\nCan't open file.\n");
    return;
  }
  PlatformSeek(handle, 0, 2);
  WriteMessage(handle, header, list, body, header.length & 0xFFFFu);
  CloseFile(handle);
}
