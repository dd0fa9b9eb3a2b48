// Short notices for the system operator about received control files.
#ifndef NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_
#define NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_

#include <string>

#include "common/net_message.h"

// text, followed by " for <network name>" when the board belongs to more
// than one network.
std::string NoticeText(const std::string& text);

// Stores a notice for user 1 about the file that header's message brought.
// The file is stored already, so a notice that cannot be written is noted
// with a "!" line and the message still counts as done.
void NoticeToSysop(const NetMessageHeader& header, const std::string& text);

#endif  // NETMAIL_MAILSORT_UPDATES_SYSOP_NOTICE_H_
