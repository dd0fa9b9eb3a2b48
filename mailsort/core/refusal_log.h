// Numbered refusal lines of NETDAT0.LOG: "%d %s\r\n" with the refusal code
// and a text chosen by the code and the message's main type.
#ifndef NETMAIL_MAILSORT_CORE_REFUSAL_LOG_H_
#define NETMAIL_MAILSORT_CORE_REFUSAL_LOG_H_

#include <string>

#include "common/net_message.h"

enum RefusalCode {
  kUnknownRecipient = 1,
  kDecoderNotRun = 2,
  kBadMethod = 3,
  kUnknownType = 4,
  kUnwanted = 5,
  kOutdated = 6,
  kDisallowedSystem = 7,
  kOutOfMemory = 8,
  kTooMuchMail = 9,
  kKilled = 10,
};

// The text of the refusal line after its code, without the line end.
std::string RefusalReason(const NetMessageHeader& header, int code, const std::string& text);

// The refusal line for code and header. text is the sub type text or the
// user name where the line calls for one.
std::string RefusalText(const NetMessageHeader& header, int code,
                        const std::string& text);

// Writes the refusal line to the log.
void ErrorLine(const NetMessageHeader& header, int code,
               const std::string& text = "");

#endif  // NETMAIL_MAILSORT_CORE_REFUSAL_LOG_H_
