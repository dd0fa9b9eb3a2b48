#include "mailsort/core/not_now.h"

#include "common/log_console.h"
#include "mailsort/core/message_outcome.h"

namespace {

uint32_t g_left = 0;

std::string Describe(const NetMessageHeader& h) {
  return Format("type %u/%u from #%u @%u", h.main_type, h.minor_type, h.from_user,
                h.from_system);
}

}  // namespace

DispatchResult NotNow(const NetMessageHeader& header, const std::string& cause) {
  ++g_left;
  NoteOutcome({MessageOutcome::kLeave, 0, "for the next run: " + cause});
  const std::string text = "! Left " + Describe(header) + " for the next run: " + cause;
  LogLine(text + "\r\n");
  ConsoleWrite(text + "\n");
  return DispatchResult::kNotNow;
}

void FailedAfterStoring(const NetMessageHeader& header, const std::string& cause) {
  const std::string text = "! After " + Describe(header) + ": " + cause;
  LogLine(text + "\r\n");
  ConsoleWrite(text + "\n");
}

uint32_t MessagesLeftForNextRun() { return g_left; }

void ResetMessagesLeftForNextRun() { g_left = 0; }

void LogMessagesLeft() {
  if (g_left == 0) return;
  const std::string text = Format("! %u message(s) left in LOCAL.NET for the next run", g_left);
  LogLine(text + "\r\n");
  ConsoleWrite(text + "\n");
}
