// LOCAL.FLD: the e-mails the too-much-mail rule refuses, kept whole as they
// arrived, so that a sysop can look at them (netpkt list LOCAL.FLD) and put
// the wanted ones back into LOCAL.NET.
#ifndef NETMAIL_MAILSORT_FLOOD_PACKET_H_
#define NETMAIL_MAILSORT_FLOOD_PACKET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/net_message.h"

// A message as it stands in LOCAL.NET: its header as read (not marked), its
// destination list and its body before any decoding.
struct ReceivedMessage {
  NetMessageHeader header;
  std::vector<uint16_t> list;
  std::string body;
};

// Appends the message to LOCAL.FLD of the network directory (created when
// missing), whole or not at all. False when it could not be written.
bool KeepFloodedMessage(const std::string& network_directory, const ReceivedMessage& message);

#endif  // NETMAIL_MAILSORT_FLOOD_PACKET_H_
