// Outbound packets: mailsort's spool packet P1-2.iii and the numbered names
// P1-2-n.NET / P1-3-n.NET that the transfer program picks up. Numbered names
// are claimed with a rename that never replaces, so concurrent producers
// never overwrite each other's packets.
#ifndef NETMAIL_COMMON_OUTBOUND_H_
#define NETMAIL_COMMON_OUTBOUND_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"

// Largest body a new message may carry.
inline constexpr uint32_t kMaxSentBody = 32755;

// Appends one message to the spool packet of the current network and
// instance. header is changed in place: list_count 0 without a list, length
// 0 without a body, to_system 0 with a list, length capped at 32755 and then
// grown by the prefix and its NUL (header is left as it was when the spool
// packet cannot be opened). Returns false when the message could not be
// written whole; nothing of it is then left in the packet.
bool SendMessage(NetMessageHeader* header, const uint16_t* list,
                 const uint8_t* body, const char* prefix);

// The same, into the spool packet of the given directory (another network's
// spool receives forwarded mail under this run's spool name).
bool SendMessageTo(const std::string& directory, NetMessageHeader* header,
                   const uint16_t* list, const uint8_t* body,
                   const char* prefix);

// Gives the spool packet at path the first free name "%sP1-2-%d.NET" in
// directory (n = 0..999). A path already ending in ".NET" is left alone;
// when every name is taken the packet keeps its name.
void FinishSpool(const std::string& path, const std::string& directory);

// Gives directory + name the first free name "%sP1-3-%u.NET" in directory.
void MoveToOutbound(const std::string& directory, const std::string& name);

// Appends one message to network directory + name + ".NET" as it stands
// (meshcalc; no cap, to_system kept; the low 16 bits of length give the
// body bytes). Prints "\nCan't open file.\n" when the packet cannot be
// opened. Returns false when the message could not be written whole.
bool AppendMessage(const std::string& name, const NetMessageHeader& header,
                   const uint16_t* list, const uint8_t* body);

#endif  // NETMAIL_COMMON_OUTBOUND_H_
