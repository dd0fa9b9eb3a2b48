/*
 * Recognises the command-line words that ask for help or for the version, and answers them on the
 * console before a program does anything else. AnswerUsageRequest dispatches on FindUsageRequest's
 * result, and VersionText builds the version line from kVersion and the build date and time. The
 * two usage strings are argument descriptions that programs put into their own usage texts.
 */
#include "common/usage_request.h"

#include <cstring>

#include "common/log_console.h"

UsageRequest FindUsageRequest(int argc, const char* const* argv) {
  UsageRequest found = UsageRequest::kNone;
  // Starting at 1 skips argv[0], the program's name.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Only exact matches count, so "-H", "-help" or "!-h" are left for the program's own parsing.
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 ||
        std::strcmp(a, "-?") == 0 || std::strcmp(a, "/?") == 0) {
      // Returning at once lets help win wherever it stands; --version is only remembered, so a
      // later help still overrides it.
      return UsageRequest::kHelp;
    }
    if (std::strcmp(a, "--version") == 0) found = UsageRequest::kVersion;
  }
  return found;
}

const char kStartupArgumentsUsage[] =
    "  !config-path  the board's configuration file (default CONFIG.DAT in the\n"
    "                current directory)\n"
    "  .network      index of the network in NETWORKS.DAT, 0 for the first; when\n"
    "                it is not given (or out of range): VARN_NET, else the number\n"
    "                in VARN_NET.DAT of the current directory, else 0\n";

const char kUsageRequestsUsage[] =
    "  -h, --help, -?, /?\n"
    "                show this text and exit; nothing is read or written\n"
    "  --version     show the version and exit\n";

bool AnswerUsageRequest(int argc, const char* const* argv, const std::string& program,
                        std::string (*usage)()) {
  switch (FindUsageRequest(argc, argv)) {
    case UsageRequest::kHelp:
      // usage is called only when help is asked for, so building the text costs nothing on a
      // normal run.
      ConsoleWrite(usage());
      return true;
    case UsageRequest::kVersion:
      ConsoleWrite(VersionText(program));
      return true;
    case UsageRequest::kNone:
      break;
  }
  return false;
}

std::string VersionText(const std::string& program) {
  return Format("%s version %d (built %s %s)\n", program.c_str(), kVersion, BuildDate().c_str(),
                BuildTime().c_str());
}
