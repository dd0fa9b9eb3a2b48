// Posts for the board's subs (main types 3, 5 and 26): the duplicate check,
// storing into the sub (text and index record, with the sub's size limit) and
// passing the post on to the systems that must see it.
//
// A post is passed on before it is stored. A run cut off between the two
// then sends the copy again on its next run (the receivers' duplicate check
// drops it); stored first, the restarted run would refuse the post as a
// duplicate and the subscribers would never get it.
#ifndef NETMAIL_MAILSORT_DELIVERY_POST_DELIVERY_H_
#define NETMAIL_MAILSORT_DELIVERY_POST_DELIVERY_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"
#include "mailsort/core/sub_tables.h"

// True when one of the last 163 posts of sub has the header's timestamp,
// from_system and from_user and the title the post would be stored with.
// False for a negative sub.
bool IsDuplicatePost(int sub, const NetMessageHeader& header, const std::string& body);

// Stores the post (body: title NUL, sender line, date line, text; a Ctrl-Z
// is added when missing) in sub. When the sub holds its maximum number of
// posts, the first post without status 0x04 (post 1 when all have it) is
// deleted first. kNotNow (with its "!" line) when the index or the text could
// not be written now.
DispatchResult StorePost(const NetMessageHeader& header, std::string body, int sub,
                         const NetSubEntry& arrival);

// Passes the post on, body as received: to the host of every entry hosted
// elsewhere (not back to the host it came from), to the subscribers of every
// entry hosted here as one message with a destination list (never this
// system, nor the sender on the arrival entry), into other networks through
// forwarding. A numeric sub type travels as main type 3 or 5 with the number
// in minor_type, a string sub type as main type 26 with the string in front
// of the body. Nothing for a sub with flag 0x10. kNotNow (with its "!" line)
// when a subscriber list exists but cannot be read now, or a copy cannot be
// appended to its spool packet (the copies already appended are then the
// frame's to take back).
DispatchResult ResendPost(const NetMessageHeader& header, const std::string& body, int sub,
                          const NetSubEntry& arrival);

#endif  // NETMAIL_MAILSORT_DELIVERY_POST_DELIVERY_H_
