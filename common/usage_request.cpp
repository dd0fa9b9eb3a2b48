#include "common/usage_request.h"

#include <cstring>

#include "common/log_console.h"

UsageRequest FindUsageRequest(int argc, const char* const* argv) {
  UsageRequest found = UsageRequest::kNone;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 ||
        std::strcmp(a, "-?") == 0 || std::strcmp(a, "/?") == 0) {
      return UsageRequest::kHelp;
    }
    if (std::strcmp(a, "--version") == 0) found = UsageRequest::kVersion;
  }
  return found;
}

std::string VersionText(const std::string& program) {
  return Format("%s version %d (built %s %s)\n", program.c_str(), kVersion, BuildDate().c_str(),
                BuildTime().c_str());
}
