// The arguments that ask a program for its usage text or its version
// instead of a run: -h, --help, -? and /? (help) and --version. They are
// looked for before anything else happens, so that asking for help never
// touches a file.
#ifndef NETMAIL_COMMON_USAGE_REQUEST_H_
#define NETMAIL_COMMON_USAGE_REQUEST_H_

#include <string>

enum class UsageRequest { kNone, kHelp, kVersion };

// kHelp when any argument asks for help, else kVersion when any is
// --version, else kNone. Every other argument keeps its meaning.
UsageRequest FindUsageRequest(int argc, const char* const* argv);

// "<program> version 35 (built Mmm dd yyyy hh:mm:ss)\n".
std::string VersionText(const std::string& program);

#endif  // NETMAIL_COMMON_USAGE_REQUEST_H_
