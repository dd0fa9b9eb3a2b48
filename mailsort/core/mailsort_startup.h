// mailsort's start-up after the configuration: the instance, the user record
// buffer, the status record, the sub-board table, the network's sub tables,
// the external programs and the kill list, in that order.
#ifndef NETMAIL_MAILSORT_CORE_MAILSORT_STARTUP_H_
#define NETMAIL_MAILSORT_CORE_MAILSORT_STARTUP_H_

#include <functional>
#include <string>
#include <vector>

#include "common/startup.h"
#include "mailsort/core/mailsort_state.h"

// Steps of the start-up that belong to parts of mailsort above this library,
// called at their place in the order. Either may be empty.
struct MailsortStartupHooks {
  std::function<void(const RunValues&, MailsortState*)> build_handshake_argument;
  std::function<void(const RunValues&, MailsortState*)> load_sub_tables;
};

// Returns kContinue, or the exit status after printing its console text.
int MailsortStartup(const StartupArgs& args, const MailsortStartupHooks& hooks,
                    RunValues* run, MailsortState* state);

// EPROGS.NET and KILL.NET tables from their texts (missing file: empty).
std::vector<ExternalProgram> ParseExternalPrograms(const std::string& text);
std::vector<KillEntry> ParseKillList(const std::string& text);

#endif  // NETMAIL_MAILSORT_CORE_MAILSORT_STARTUP_H_
