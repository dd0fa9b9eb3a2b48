// mailsort: unpacks the inbound packet LOCAL.NET of one network.
#include <string>

#include "common/log_console.h"
#include "common/file_routines.h"
#include "common/startup.h"
#include "common/usage_request.h"
#include "mailsort/mailsort_run.h"
#include "mailsort/usage_text.h"

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMailsort);
  if (AnswerUsageRequest(argc, argv, "mailsort", MailsortUsage)) return 0;
  const int screened = ScreenArguments("mailsort", argc, argv, IsCommonArgument);
  if (screened != kContinue) return screened;
  SetConsoleForCron(ConsoleForCronFromEnvironment());
  ConsoleWrite(Format("\n\nnet%u: ", kVersion));
  StartupArgs args;
  for (int i = 1; i < argc; ++i) ParseCommonArgument(argv[i], &args);
  return RunMailsort(args);
}
