// Message types that belong to external programs: main type 6 is collected
// in EXTERNAL.NET for the types EXT_LIST.NET names; main type 27 goes to
// TEMP<i>.NET of the first program of EPROGS.NET whose range holds its minor
// type, and that program runs at the end of the run. Both spool files hold
// messages in packet form without destination lists.
#ifndef NETMAIL_MAILSORT_UPDATES_EXTERNAL_TYPES_H_
#define NETMAIL_MAILSORT_UPDATES_EXTERNAL_TYPES_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// Main type 6. Not listed (or no EXT_LIST.NET): refusal code 5; a list too
// large to hold: refusal code 8; a list that is there but cannot be read
// now: left for the next run.
DispatchResult SpoolExternalType(const NetMessageHeader& header, const std::string& body);

// Main type 27. No program takes it: refusal code 5. Sets the program's
// pending flag.
DispatchResult SpoolNewExternalType(const NetMessageHeader& header, const std::string& body);

#endif  // NETMAIL_MAILSORT_UPDATES_EXTERNAL_TYPES_H_
