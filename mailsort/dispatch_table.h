// The handlers the dispatcher hands messages to, in one place.
//
// Each entry is the call the dispatcher makes for one kind of message after
// its own checks, returning the handler's outcome.
#ifndef NETMAIL_MAILSORT_DISPATCH_TABLE_H_
#define NETMAIL_MAILSORT_DISPATCH_TABLE_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// E-mail for a local user by number: main type 2 (to_user), the mail to all
// sysops of main type 1 minor 0 and of main type 14 (user 1).
DispatchResult HandleMailToUser(uint16_t user, NetMessageHeader* header, std::string* body);

// E-mail addressed by name (main type 7), while the name index is loaded.
DispatchResult HandleMailByName(NetMessageHeader* header, std::string* body);

// A short notice for a local user (main type 15); header is the message's.
DispatchResult HandleNotice(const NetMessageHeader& header, uint16_t user,
                            const std::string& text);

// Posts (main types 3, 5, 26): admission checks, storing, passing on.
// sub_type_text is the text taken from a type 26 body, else "".
DispatchResult HandlePost(NetMessageHeader* header, std::string* body,
                          const std::string& sub_type_text);

// Network updates (main type 1, minor 1 to 9), after the method check.
DispatchResult HandleNetUpdate(NetMessageHeader* header, std::string* body);

// LINKTOOL messages (main type 8), when the status record allows them.
DispatchResult HandleLinktool(NetMessageHeader* header, std::string* body);

// Sub lists (9) and system and connection list parts (11, 12).
DispatchResult HandleListFile(NetMessageHeader* header, std::string* body);

// Subscription requests and responses (16 to 19).
DispatchResult HandleSubRequestMessage(NetMessageHeader* header, std::string* body,
                                       const std::string& sub_type_text);

// Subs information (main type 20, minor 0 or 1): the request goes to
// HandleSubsInfoRequest, the response to HandleSubsInfoResponse.
DispatchResult HandleSubsInfo(NetMessageHeader* header, std::string* body);
DispatchResult HandleSubsInfoRequest(NetMessageHeader* header, std::string* body);
DispatchResult HandleSubsInfoResponse(NetMessageHeader* header, std::string* body);

// External types (6) and new external types (27).
DispatchResult HandleExternalType(NetMessageHeader* header, std::string* body);

#endif  // NETMAIL_MAILSORT_DISPATCH_TABLE_H_
