// Packets made from a small text description, for a sysop's own tests and
// for the demo. One message per block:
//
//   # a comment; blank lines are ignored
//   message
//   to_system 1
//   to_user 2
//   from_system 40
//   from_user 3
//   main_type 2
//   minor_type 0
//   timestamp 812345678      (default: now)
//   method 0
//   list 5 7 9              destination systems (sets list_count)
//   title Greetings         the body's title, ended by NUL
//   sender JOE #3 @40       a line ended by CR LF
//   date Sat Jul 01 1995    a line ended by CR LF
//   text Hello there        a line ended by CR LF (as many as wanted)
//   string BOB              text ended by NUL (a name, a sub type)
//   raw \x1A                bytes as written, with \0 \r \n \t \\ \xHH
//   length 40               the header's length, instead of the body's
//   list_count 2            the header's list_count, instead of the list's
//
// The body is built from title, sender, date, text, string and raw lines in
// the order they stand. Numbers are decimal or 0x hexadecimal.
#ifndef NETMAIL_TOOLS_NETPKT_PACKET_DESCRIPTION_H_
#define NETMAIL_TOOLS_NETPKT_PACKET_DESCRIPTION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/net_message.h"

struct DescribedMessage {
  NetMessageHeader header;
  std::vector<uint16_t> list;
  std::string body;
};

// Parses a description; on a mistake returns false with *error naming the
// line ("line 4: unknown word 'frm_user'"). now is the default timestamp.
bool ParseDescription(const std::string& text, uint32_t now,
                      std::vector<DescribedMessage>* messages, std::string* error);

// The packet bytes: header, list and body of each message back to back.
std::string EncodePacket(const std::vector<DescribedMessage>& messages);

#endif  // NETMAIL_TOOLS_NETPKT_PACKET_DESCRIPTION_H_
