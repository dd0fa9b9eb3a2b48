#include "mailsort/core/message_outcome.h"

#include <gtest/gtest.h>

#include "mailsort/core/refusal_log.h"

namespace {

NetMessageHeader Mail(uint16_t user, uint16_t system, uint32_t time, uint16_t type = 2) {
  NetMessageHeader h;
  h.main_type = type;
  h.from_user = user;
  h.from_system = system;
  h.to_user = 7;
  h.timestamp = time;
  return h;
}

TEST(MessageOutcomeTest, WordsAndTexts) {
  struct Case {
    MessageOutcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {{MessageOutcome::kTake, 0, ""}, "take"},
      {{MessageOutcome::kSkip, 0, "processed or filler"}, "skip: processed or filler"},
      {{MessageOutcome::kDeliver, 0, "to #2"}, "deliver: to #2"},
      {{MessageOutcome::kNotice, 0, "to #3"}, "notice: to #3"},
      {{MessageOutcome::kStore, 0, "in sub 1 (type 5)"}, "store: in sub 1 (type 5)"},
      {{MessageOutcome::kPassOn, 0, "to 2 subscriber(s)"}, "pass on: to 2 subscriber(s)"},
      {{MessageOutcome::kReturn, 0, "to #5 @40"}, "return: to #5 @40"},
      {{MessageOutcome::kForward, 0, "into OTHERNET"}, "forward: into OTHERNET"},
      {Refused(9, "Too much mail"), "refuse 9: Too much mail"},
      {Refused(10, ""), "refuse 10"},
      {{MessageOutcome::kLeave, 0, "for the next run"}, "leave: for the next run"},
      {{MessageOutcome::kNotRun, 0, "decoder DE3"}, "not run: decoder DE3"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeText(c.outcome), c.text);
}

// Sixteen e-mails of #5 @10 within 599 seconds block the sender: every
// e-mail of that sender is refused with the dispatcher's own line, other
// senders and other types are let by.
TEST(MessageOutcomeTest, TooMuchMailFollowsTheTracker) {
  BurstTracker tracker;
  for (uint32_t i = 0; i < 16; ++i) FeedBurstTracker(&tracker, Mail(5, 10, 1000 + i * 39));
  struct Case {
    NetMessageHeader header;
    bool refused;
  };
  const Case cases[] = {
      {Mail(5, 10, 1), true},
      {Mail(5, 11, 1), false},
      {Mail(6, 10, 1), false},
      {Mail(5, 10, 1, 15), false},  // a short message of the blocked sender
  };
  for (const Case& c : cases) {
    const auto outcome = TooMuchMailOutcome(tracker, c.header);
    ASSERT_EQ(outcome.has_value(), c.refused) << c.header.from_user << "@" << c.header.from_system;
    if (!outcome) continue;
    EXPECT_EQ(outcome->kind, MessageOutcome::kRefuse);
    EXPECT_EQ(outcome->refusal_code, kTooMuchMail);
    EXPECT_EQ(OutcomeText(*outcome), "refuse 9: Too much mail from #5 @10; deleted (to #7)");
    EXPECT_EQ(RefusalText(c.header, kTooMuchMail, ""), "9 " + outcome->detail + "\r\n");
  }
  BurstTracker slow;
  for (uint32_t i = 0; i < 16; ++i) FeedBurstTracker(&slow, Mail(5, 10, 1000 + i * 40));
  EXPECT_FALSE(TooMuchMailOutcome(slow, Mail(5, 10, 1)).has_value());
}

// The journal keeps what each message came to. A message left for the next
// run keeps only its "leave" notes (what it sent is taken back); one that
// left no note is a "take" or a "leave"; notes between messages belong to
// none.
TEST(MessageOutcomeTest, JournalBracketsEachMessage) {
  StartOutcomeJournal();
  NoteOutcome({MessageOutcome::kDeliver, 0, "outside any message"});
  struct Case {
    std::vector<MessageOutcome> notes;
    DispatchResult result;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {{{MessageOutcome::kDeliver, 0, "to #2"}}, DispatchResult::kDone, {"deliver: to #2"}},
      {{{MessageOutcome::kReturn, 0, "to #5 @40"}, Refused(1, "Unknown user")},
       DispatchResult::kRefused,
       {"return: to #5 @40", "refuse 1: Unknown user"}},
      {{{MessageOutcome::kReturn, 0, "to #5 @40"}, {MessageOutcome::kLeave, 0, "locked"}},
       DispatchResult::kNotNow,
       {"leave: locked"}},
      {{}, DispatchResult::kNotNow, {"leave: for the next run"}},
      {{}, DispatchResult::kDone, {"take"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    NetMessageHeader h = Mail(1, 2, 3);
    BeginMessageOutcomes(100 * i, h);
    for (const MessageOutcome& note : cases[i].notes) NoteOutcome(note);
    EndMessageOutcomes(cases[i].result);
  }
  NoteOutcome({MessageOutcome::kDeliver, 0, "after the last message"});
  const std::vector<JournalEntry>& journal = OutcomeJournal();
  ASSERT_EQ(journal.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(journal[i].offset, 100 * i);
    std::vector<std::string> texts;
    for (const MessageOutcome& outcome : journal[i].outcomes) texts.push_back(OutcomeText(outcome));
    EXPECT_EQ(texts, cases[i].texts) << "message " << i;
  }
  NoteProgramNotRun("pre-processor PRE1");
  EXPECT_EQ(ProgramsNotRun(), std::vector<std::string>{"pre-processor PRE1"});
  StartOutcomeJournal();
  EXPECT_TRUE(OutcomeJournal().empty());
  EXPECT_TRUE(ProgramsNotRun().empty());
}

}  // namespace
