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

// The appends of one message, so that they can be taken back when the
// message is left for a later run (which will send them again). After
// StartAppendJournal every AppendToPacket notes the length its packet had
// before the first append; TakeBackJournaledAppends cuts each packet back to
// that length (deleting one that was empty) and ends the journal, as does
// EndAppendJournal, which keeps what was appended. False when a packet
// could not be cut back.
void StartAppendJournal();
void EndAppendJournal();
bool TakeBackJournaledAppends();

#endif  // NETMAIL_COMMON_PACKET_WRITER_H_
