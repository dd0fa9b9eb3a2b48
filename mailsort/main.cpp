// mailsort: unpacks the inbound packet LOCAL.NET of one network.
#include <string>

#include "common/log_console.h"
#include "common/file_routines.h"
#include "common/startup.h"
#include "common/usage_request.h"
#include "mailsort/dry_run.h"
#include "mailsort/mailsort_run.h"
#include "mailsort/usage_text.h"

namespace {

// Accepts the common arguments and the dry-run argument; ScreenArguments uses it to decide which
// arguments are allowed.
bool IsMailsortArgument(const std::string& argument) {
  return IsCommonArgument(argument) || IsDryRunArgument(argument);
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMailsort);
  if (AnswerUsageRequest(argc, argv, "mailsort", MailsortUsage)) return 0;
  // Any status other than kContinue from the screening ends the program at once with that status.
  const int screened = ScreenArguments("mailsort", argc, argv, IsMailsortArgument);
  if (screened != kContinue) return screened;
  SetConsoleForCron(ConsoleForCronFromEnvironment());
  ConsoleWrite(Format("\n\nnet%u: ", kVersion));
  StartupArgs args;
  bool dry_run = false;
  // argv[0] is the program name. A dry-run argument anywhere sets the flag; every other argument
  // is parsed into args.
  for (int i = 1; i < argc; ++i) {
    if (IsDryRunArgument(argv[i])) {
      dry_run = true;
    } else {
      ParseCommonArgument(argv[i], &args);
    }
  }
  return dry_run ? RunDryRun(args) : RunMailsort(args);
}
