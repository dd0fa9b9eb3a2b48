// Subscription requests and responses (main types 16 add request, 17 drop
// request, 18 add response, 19 drop response). Requests for subs hosted here
// are answered automatically where the sub allows it; responses to this
// system as a subscriber are logged and their text passed to the sysop.
// Every case writes one line "Sub type <type>, @<system> - <text>" to the
// log.
#ifndef NETMAIL_MAILSORT_SUBS_SUB_REQUESTS_H_
#define NETMAIL_MAILSORT_SUBS_SUB_REQUESTS_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"
#include "mailsort/core/sub_tables.h"

// body: the body after any sub type text; sub_type_text: that text ("" when
// minor_type is not 0); sub and entry: what FindLocalSub found on the
// network being processed (-1 and nullptr when nothing); list_path: the
// entry's subscriber list file. kNotNow (nothing logged; what was sent is
// taken back by the frame) when a list cannot be read or the new list
// cannot be written now, the text or notice for the sysop cannot be stored
// now, or the answer cannot be appended to the spool packet. A list already
// rewritten stays so: the request's mark (list_change_mark.h) makes the next
// run answer it the same way.
DispatchResult HandleSubRequest(const NetMessageHeader& header, const std::string& body,
                                const std::string& sub_type_text, int sub,
                                const NetSubEntry* entry, const std::string& list_path);

// Sends one response of main_type with code and text to the sender of
// request. sub >= 0 names the sub in the title; attachment_type, when not
// empty, names the sa/sr file to attach (the configured type string).
// False when the response could not be appended to the spool packet.
bool SendSubResponse(const NetMessageHeader& request, uint16_t main_type, int code,
                     const std::string& text, int sub, const std::string& type_name,
                     const std::string& attachment_type);

#endif  // NETMAIL_MAILSORT_SUBS_SUB_REQUESTS_H_
