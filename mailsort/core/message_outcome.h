// What a run does with one message of a packet, in the words that mailsort's
// dry run and the packet tool's listing share, and the journal in which a
// dry run collects them as the handlers decide.
#ifndef NETMAIL_MAILSORT_CORE_MESSAGE_OUTCOME_H_
#define NETMAIL_MAILSORT_CORE_MESSAGE_OUTCOME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/net_message.h"
#include "mailsort/core/burst_tracker.h"
#include "mailsort/core/dispatch_result.h"

struct MessageOutcome {
  enum Kind {
    kTake,     // handed to its handler (judged from the header alone)
    kSkip,     // already processed, or a filler
    kDeliver,  // e-mail stored for a local user
    kNotice,   // a short notice left for a local user
    kStore,    // a post stored in a local sub
    kPassOn,   // a post passed on to the sub's subscribers or its host
    kReturn,   // undeliverable mail sent back to its sender
    kForward,  // sent on into another network
    kRefuse,   // refused with a numbered log line
    kLeave,    // left in LOCAL.NET for the next run
    kNotRun,   // would go to a separate program, which a dry run does not start
  } kind = kTake;
  int refusal_code = 0;  // with kRefuse
  std::string detail;    // whom, where, the refusal's text, the cause
};

MessageOutcome Refused(int code, std::string detail);

// "take", "deliver", "refuse 9", ...
std::string OutcomeWord(const MessageOutcome& outcome);

// The word and, when there is one, ": " and the detail.
std::string OutcomeText(const MessageOutcome& outcome);

// The refusal the too-much-mail rule gives this message once the first pass
// has fed the whole packet to the tracker; nothing when the rule lets it by.
std::optional<MessageOutcome> TooMuchMailOutcome(const BurstTracker& tracker,
                                                 const NetMessageHeader& header);

// One dispatched message and what the run did with it.
struct JournalEntry {
  uint64_t offset = 0;
  NetMessageHeader header;
  std::vector<MessageOutcome> outcomes;
};

// Starts collecting outcomes (a dry run does; a real run does not, and then
// NoteOutcome costs nothing).
void StartOutcomeJournal();

// The frame brackets every message it hands to the dispatcher. At the end, a
// message left unmarked keeps only its "leave" notes (what it had sent is
// taken back), and one that left no note at all gets a "take" or "leave".
void BeginMessageOutcomes(uint64_t offset, const NetMessageHeader& header);
void EndMessageOutcomes(DispatchResult result);

// Notes what the handler did with the message in hand.
void NoteOutcome(MessageOutcome outcome);

const std::vector<JournalEntry>& OutcomeJournal();

// Separate programs a dry run did not start (pre-processors, external
// programs), in order, as "pre-processor <command line>" and the like.
void NoteProgramNotRun(const std::string& what);
const std::vector<std::string>& ProgramsNotRun();

#endif  // NETMAIL_MAILSORT_CORE_MESSAGE_OUTCOME_H_
