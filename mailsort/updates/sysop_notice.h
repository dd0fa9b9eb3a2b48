// Short notices for the system operator about received control files.
#ifndef NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_
#define NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_

#include <string>

// text, followed by " for <network name>" when the board belongs to more
// than one network.
std::string NoticeText(const std::string& text);

// Stores a notice for user 1.
void NoticeToSysop(const std::string& text);

#endif  // NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_
