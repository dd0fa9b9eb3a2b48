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

// Answers a usage request on the command line: prints usage() for help, or
// VersionText(program) for --version. True when it answered; the program
// then ends with status 0.
bool AnswerUsageRequest(int argc, const char* const* argv, const std::string& program,
                        std::string (*usage)());

// The lines of both programs' usage texts that describe the arguments of
// the start-up (!config-path, .network) and the usage requests.
extern const char kStartupArgumentsUsage[];
extern const char kUsageRequestsUsage[];

#endif  // NETMAIL_COMMON_USAGE_REQUEST_H_
