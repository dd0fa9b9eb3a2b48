// The network message record and packet files.
//
// Every message in every packet file starts with this 24-byte header,
// little-endian, no padding:
//
//   offset width field        meaning
//   0      u16   to_system    destination system; 0 when a destination list
//                             follows (list_count > 0) and in messages a
//                             program of this system writes into LOCAL.NET
//   2      u16   to_user      destination user on that system
//   4      u16   from_system  originating system
//   6      u16   from_user    originating user
//   8      u16   main_type    message type; 0xFFFF marks processed messages
//                             and fillers written over damage
//   10     u16   minor_type   meaning depends on main_type
//   12     u16   list_count   16-bit system numbers following the header
//   14     u32   timestamp    seconds since 1970-01-01 UTC
//   18     u32   length       body bytes following the list
//   22     u16   method       0 plain; N: body must go through decoder DEN
//
// A packet file is nothing but messages back to back: header, 2 * list_count
// list bytes, length body bytes. It is well-formed when walking those lengths
// from offset 0 lands exactly on the end of the file.
#ifndef NETMAIL_COMMON_NET_MESSAGE_H_
#define NETMAIL_COMMON_NET_MESSAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/message_types.h"

inline constexpr uint32_t kHeaderSize = 24;

struct NetMessageHeader {
  uint16_t to_system = 0;
  uint16_t to_user = 0;
  uint16_t from_system = 0;
  uint16_t from_user = 0;
  uint16_t main_type = 0;
  uint16_t minor_type = 0;
  uint16_t list_count = 0;
  uint32_t timestamp = 0;
  uint32_t length = 0;
  uint16_t method = 0;
};

NetMessageHeader DecodeHeader(const uint8_t* bytes);
void EncodeHeader(const NetMessageHeader& header, uint8_t* bytes);

// The header of an answer to request: addressed back to its sender, from
// its recipient, stamped now, no list, method 0; length 0 for the caller.
NetMessageHeader ReplyHeader(const NetMessageHeader& request, uint16_t main_type,
                             uint16_t minor_type);

// One message as it stands in a packet file: the header as given, the list's
// system numbers, then the body. Nothing is checked or adjusted.
std::string EncodeMessage(const NetMessageHeader& header, const std::vector<uint16_t>& list,
                          const std::string& body);

// Bytes the whole message occupies: header, list and body (wraps in 32 bits
// as file offsets do).
uint32_t MessageSpan(const NetMessageHeader& header);

// Reads the header at offset of an open packet. Returns false on a short read.
bool ReadHeaderAt(int handle, uint64_t offset, NetMessageHeader* header);

// Writes the header's 24 bytes at offset. Returns false on a short write.
bool WriteHeaderAt(int handle, uint64_t offset, const NetMessageHeader& header);

// Writes header (as read) back at offset with main_type 0xFFFF.
bool MarkProcessed(int handle, uint64_t offset, NetMessageHeader header);

#endif  // NETMAIL_COMMON_NET_MESSAGE_H_
