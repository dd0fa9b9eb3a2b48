#include "mailsort/core/message_outcome.h"

#include "common/message_types.h"
#include "mailsort/core/refusal_log.h"

namespace {

bool g_journal_on = false;
bool g_in_message = false;
std::vector<JournalEntry> g_journal;
std::vector<std::string> g_programs_not_run;

}  // namespace

MessageOutcome Refused(int code, std::string detail) {
  return {MessageOutcome::kRefuse, code, std::move(detail)};
}

std::string OutcomeWord(const MessageOutcome& outcome) {
  switch (outcome.kind) {
    case MessageOutcome::kTake: return "take";
    case MessageOutcome::kSkip: return "skip";
    case MessageOutcome::kDeliver: return "deliver";
    case MessageOutcome::kNotice: return "notice";
    case MessageOutcome::kStore: return "store";
    case MessageOutcome::kPassOn: return "pass on";
    case MessageOutcome::kReturn: return "return";
    case MessageOutcome::kForward: return "forward";
    case MessageOutcome::kRefuse: return "refuse " + std::to_string(outcome.refusal_code);
    case MessageOutcome::kLeave: return "leave";
    case MessageOutcome::kNotRun: return "not run";
  }
  return "";
}

std::string OutcomeText(const MessageOutcome& outcome) {
  return OutcomeWord(outcome) + (outcome.detail.empty() ? "" : ": " + outcome.detail);
}

std::optional<MessageOutcome> TooMuchMailOutcome(const BurstTracker& tracker,
                                                 const NetMessageHeader& h) {
  if (h.main_type != kMainEmail || !IsBlockedSender(tracker, h.from_user, h.from_system)) {
    return std::nullopt;
  }
  return Refused(kTooMuchMail, RefusalReason(h, kTooMuchMail, ""));
}

void StartOutcomeJournal() {
  g_journal_on = true;
  g_journal.clear();
  g_programs_not_run.clear();
}

void BeginMessageOutcomes(uint64_t offset, const NetMessageHeader& header) {
  if (!g_journal_on) return;
  g_journal.push_back({offset, header, {}});
  g_in_message = true;
}

void EndMessageOutcomes(DispatchResult result) {
  if (!g_journal_on || !g_in_message) return;
  g_in_message = false;
  std::vector<MessageOutcome>& outcomes = g_journal.back().outcomes;
  if (result == DispatchResult::kNotNow) {
    std::vector<MessageOutcome> left;
    for (MessageOutcome& outcome : outcomes) {
      if (outcome.kind == MessageOutcome::kLeave) left.push_back(std::move(outcome));
    }
    outcomes = std::move(left);
    if (outcomes.empty()) outcomes.push_back({MessageOutcome::kLeave, 0, "for the next run"});
    return;
  }
  if (outcomes.empty()) outcomes.push_back({MessageOutcome::kTake, 0, ""});
}

void NoteOutcome(MessageOutcome outcome) {
  if (!g_journal_on || !g_in_message) return;
  g_journal.back().outcomes.push_back(std::move(outcome));
}

const std::vector<JournalEntry>& OutcomeJournal() { return g_journal; }

void NoteProgramNotRun(const std::string& what) {
  if (g_journal_on) g_programs_not_run.push_back(what);
}

const std::vector<std::string>& ProgramsNotRun() { return g_programs_not_run; }
