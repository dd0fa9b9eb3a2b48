// Named files (net update minor 9): a coordinator sends any file of the
// network directory that no program treats as its own, replacing or
// extending it.
//
// Body: u16 flags, the base name ending in NUL, then the file's data.
// Flag 1: replace (and note the arrival); clear: append silently.
// Flag 2: the file is <name>.ZIP, else <name>.NET.
#ifndef NETMAIL_MAILSORT_UPDATES_NAMED_FILE_H_
#define NETMAIL_MAILSORT_UPDATES_NAMED_FILE_H_

#include <optional>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// The file name ("NAME.NET" or "NAME.ZIP") for a base name taken from a
// message, or nothing when the name must be dropped: empty, longer than 8
// characters, a character other than an ASCII letter or digit, a first
// letter P, S, Z, N or M (packets and subscriber lists), or a reserved word
// at its start (the network's own files and device names). Lower case is
// taken as upper case.
std::optional<std::string> NamedFileName(const std::string& base_name, bool zip);

// Receives the named file in body. Dropped names leave no trace; a file that
// cannot be written now leaves the message for the next run. Without data,
// the replace flag deletes the file and an append writes nothing.
DispatchResult ReceiveFile(const NetMessageHeader& header, const std::string& body);

#endif  // NETMAIL_MAILSORT_UPDATES_NAMED_FILE_H_
