// The checks a post (main types 3, 5, 26) passes before it is passed on and
// stored: a sub of this network with its sub type (refusal code 1), not a
// duplicate (9), a sender on the subscriber list of a sub hosted here (7),
// not on the kill list (10).
#ifndef NETMAIL_MAILSORT_SUBS_POST_ADMISSION_H_
#define NETMAIL_MAILSORT_SUBS_POST_ADMISSION_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// body is the body after any sub type text; sub_type_text is that text
// ("" for main types 3 and 5). A subscriber list that exists but cannot be
// read now leaves the post for the next run, and so does a sub whose area
// name is not a plain file name.
DispatchResult AdmitPost(const NetMessageHeader& header, const std::string& body,
                         const std::string& sub_type_text);

#endif  // NETMAIL_MAILSORT_SUBS_POST_ADMISSION_H_
