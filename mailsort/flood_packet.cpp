#include "mailsort/flood_packet.h"

#include "common/file_names.h"
#include "common/packet_writer.h"

bool KeepFloodedMessage(const std::string& network_directory, const ReceivedMessage& message) {
  // The header goes in with its list count and length as received, so the
  // copy reads back exactly as the message stood in LOCAL.NET.
  return AppendToPacket(FloodPacketName(network_directory), message.header,
                        message.list.empty() ? nullptr : message.list.data(), message.body);
}
