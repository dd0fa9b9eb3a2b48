// Messages left for the next run. A handler that cannot finish a message now
// (a file still locked after the retries, permission denied, a failed or
// short write, a full disk) reports it here and returns kNotNow: the message
// stays unmarked in LOCAL.NET, which is kept, and the next run tries again.
#ifndef NETMAIL_MAILSORT_CORE_NOT_NOW_H_
#define NETMAIL_MAILSORT_CORE_NOT_NOW_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// Writes "! Left type m/n from #u @s for the next run: <cause>" to the log and
// the same text to the console, counts the message, and returns kNotNow.
DispatchResult NotNow(const NetMessageHeader& header, const std::string& cause);

// Notes a failure after a message's main record was written (a counter, a
// waiting-mail count, a notice): "! After type m/n from #u @s: <cause>". The
// message is still marked: a rerun would deliver it twice.
void FailedAfterStoring(const NetMessageHeader& header, const std::string& cause);

// How many messages NotNow left in this run.
uint32_t MessagesLeftForNextRun();
void ResetMessagesLeftForNextRun();

// The run's closing line when at least one message was left:
// "! %u message(s) left in LOCAL.NET for the next run"; nothing otherwise.
void LogMessagesLeft();

#endif  // NETMAIL_MAILSORT_CORE_NOT_NOW_H_
