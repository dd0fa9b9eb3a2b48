// Net updates (main type 1, minor 1 to 9, decoded by the method-1 decoder):
// the system list, the connection list, the sub list, the network news, the
// feedback header, the category list, the network list and named files.
#ifndef NETMAIL_MAILSORT_UPDATES_NET_UPDATE_H_
#define NETMAIL_MAILSORT_UPDATES_NET_UPDATE_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// Stores the update in body by minor_type. An outdated system or connection
// list is refused (code 6); a file that cannot be written now leaves the
// message for the next run without a "+Got" line or a notice.
DispatchResult ReceiveNetUpdate(const NetMessageHeader& header, const std::string& body);

#endif  // NETMAIL_MAILSORT_UPDATES_NET_UPDATE_H_
