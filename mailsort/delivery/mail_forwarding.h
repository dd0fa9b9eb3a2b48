// Forwarding of mail and posts into another network the board belongs to.
// The sender line of the body is rewritten into a return address the other
// side can parse ("name@system.NETWORK" or "#user@system.NETWORK", a quoted
// name in pairs of backquotes in front) and the message is appended to the
// target network's spool packet under this run's instance number.
//
// Called by e-mail delivery by name (main type 7 to a gateway address) and
// by post delivery (posts of subs carried on several networks).
#ifndef NETMAIL_MAILSORT_DELIVERY_MAIL_FORWARDING_H_
#define NETMAIL_MAILSORT_DELIVERY_MAIL_FORWARDING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/net_message.h"

// The new sender line, ending in CR LF, for sender line sender of a message
// from from_user at from_system of the network named source_name.
std::string ReturnAddressLine(const std::string& sender, uint16_t from_user,
                              uint16_t from_system, const std::string& source_name);

// Rewrites and appends one message. header is the message's header as it is
// to leave (to_user, to_system, main_type, minor_type set by the caller);
// body is the body after any recipient name: title and NUL, sender line
// ended by CR (LF optional), the rest. prefix (the recipient's user name for
// main type 7, the sub type string for main type 26) is written in front of
// the body for those two types only. list, when not null and not empty, is
// the destination list. Nothing is written when the title is 80 characters or
// longer, when the sender line is missing or 200 characters or longer, or
// when the spool packet cannot be opened. Returns false only when the spool
// packet could not be opened or written whole (nothing of the message is
// then left in it); a message dropped by the rules above returns true.
bool ForwardToNetwork(NetMessageHeader header, const std::string& body, int target_network,
                      const std::string& prefix, const std::vector<uint16_t>* list,
                      int source_network);

#endif  // NETMAIL_MAILSORT_DELIVERY_MAIL_FORWARDING_H_
