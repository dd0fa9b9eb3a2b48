// Answers to a subs information request (main type 20, minor 1): collected
// in SUBS.INF when the sysop keeps one, and per answering system in
// detail/<system>.RSP when the network directory has a "detail" directory.
#ifndef NETMAIL_MAILSORT_UPDATES_SUBS_INFO_RESPONSE_H_
#define NETMAIL_MAILSORT_UPDATES_SUBS_INFO_RESPONSE_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// Appends body to both files. When the second cannot be written, the first
// is cut back and the message is left for the next run.
DispatchResult ReceiveSubsInfoResponse(const NetMessageHeader& header, const std::string& body);

#endif  // NETMAIL_MAILSORT_UPDATES_SUBS_INFO_RESPONSE_H_
