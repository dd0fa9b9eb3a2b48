// Appending one message to a packet file. Every writer of packets (the
// spool packet, meshcalc's LOCAL.NET message, mail forwarded to another
// network, the spools of external types) goes through AppendToPacket; each
// caller sets up the header by its own rules first.
#ifndef NETMAIL_COMMON_PACKET_WRITER_H_
#define NETMAIL_COMMON_PACKET_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/net_message.h"

// Appends to the packet at path (created when missing, opened with deny-all
// sharing and its retries): the 24 header bytes exactly as given, then
// 2 * header.list_count list bytes when list is not null and list_count is
// not 0, then body. True only when every byte was written. A failed or short
// write cuts the packet back to the length it had, so no partial message is
// left behind. opened (when not null) tells whether the packet could be
// opened at all.
bool AppendToPacket(const std::string& path, const NetMessageHeader& header,
                    const uint16_t* list, std::string_view body, bool* opened = nullptr);

#endif  // NETMAIL_COMMON_PACKET_WRITER_H_
