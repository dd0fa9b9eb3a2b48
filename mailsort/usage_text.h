// What `mailsort --help` prints.
#ifndef NETMAIL_MAILSORT_USAGE_TEXT_H_
#define NETMAIL_MAILSORT_USAGE_TEXT_H_

#include <string>

std::string MailsortUsage();

#endif  // NETMAIL_MAILSORT_USAGE_TEXT_H_
