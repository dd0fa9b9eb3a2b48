/*
 * Checks the packet tool's walk and judgement against packets built by the test helpers. It covers
 * names and verdicts for a table of headers and the too-much-mail rule turning takes into
 * refusals. It also covers offsets and damage marks for short and padded files, and the escaped
 * text of Preview, JsonString and UtcText.
 */
#include "tools/netpkt/packet_walk.h"

#include <gtest/gtest.h>

#include "common/testing/installation.h"
#include "tools/netpkt/json_text.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;

// Sets only the three fields that naming and judging read, and leaves the rest at their defaults.
NetMessageHeader Header(uint16_t main_type, uint16_t minor_type, uint16_t method = 0) {
  NetMessageHeader h;
  h.main_type = main_type;
  h.minor_type = minor_type;
  h.method = method;
  return h;
}

// Each row pairs a main type, minor type and method with the expected TypeName and VerdictWord.
// The rows cover both bounds of the method ranges and minors just past the named ones.
TEST(PacketWalkTest, NamesAndVerdictsFollowTheDispatcher) {
  struct Case {
    uint16_t main_type, minor_type, method;
    const char* name;
    const char* verdict;
  } cases[] = {
      {2, 0, 0, "e-mail by number", "take"},
      {7, 0, 0, "e-mail by name", "take"},
      {15, 0, 0, "short message", "take"},
      {1, 1, 1, "network update: BBSLIST.NET", "take"},
      {1, 0, 1, "network update: mail to all sysops", "take"},
      {1, 1, 0, "network update: BBSLIST.NET", "refuse 3"},  // needs method 1
      {1, 10, 1, "network update", "refuse 4"},
      {14, 0, 300, "mail to group sysops", "take"},
      {14, 0, 256, "mail to group sysops", "refuse 3"},
      {14, 1, 300, "mail to group sysops", "refuse 4"},
      {20, 0, 0, "subs information: request", "take"},
      {20, 2, 0, "subs information: other", "skip"},
      {9, 5, 0, "sub list: SUBS.n", "take"},
      {9, 999, 0, "sub list: SUBS.LST", "take"},
      {0, 0, 0, "unknown type", "refuse 4"},
      {4, 0, 0, "unknown type", "refuse 4"},
      {21, 0, 0, "unknown type", "refuse 4"},
      {28, 0, 0, "unknown type", "refuse 4"},
      {65, 0, 0, "unknown type", "refuse 4"},
      {0xFFFF, 0, 0, "processed or filler", "skip"},
  };
  for (const Case& c : cases) {
    const NetMessageHeader h = Header(c.main_type, c.minor_type, c.method);
    EXPECT_EQ(TypeName(h), c.name) << c.main_type << "/" << c.minor_type;
    EXPECT_EQ(VerdictWord(Judge(h)), c.verdict) << c.main_type << "/" << c.minor_type;
  }
  // Method 3 on an otherwise plain e-mail adds only the decoder note.
  EXPECT_EQ(Judge(Header(2, 0, 3)).detail, "body goes through decoder DE3 first");
}

// The too-much-mail rule over a walked packet: sixteen e-mails of one
// sender within ten minutes refuse every e-mail of that sender, the ones
// before the burst too; a message of another type between them breaks the
// run; other senders and other types keep their verdicts.
TEST(PacketWalkTest, TheTooMuchMailRuleTurnsTakesIntoRefusals) {
  const auto mail = [](uint16_t user, uint32_t time, uint16_t method = 0) {
    testing_support::PacketMessage m = MakeMessage(2, 0, "m", 2, 30, user);
    m.header.timestamp = time;
    m.header.method = method;
    return m;
  };
  struct Case {
    const char* what;
    int burst;         // e-mails of #9 @30 in a row
    bool broken;       // a short message in the middle of them
    const char* word;  // the verdict on #9's early e-mail
  };
  const Case cases[] = {
      {"sixteen in a row", 16, false, "refuse 9"},
      {"fifteen in a row", 15, false, "take"},
      {"sixteen with a break", 16, true, "take"},
  };
  for (const Case& c : cases) {
    // walked[0] is #9's early e-mail at time 100 with method 7, sent before the burst. walked[1]
    // is #4's e-mail, which must stay a take.
    std::vector<testing_support::PacketMessage> messages = {mail(9, 100, 7), mail(4, 101)};
    for (int i = 0; i < c.burst; ++i) {
      // The short message goes halfway, before the ninth of sixteen, so neither run reaches
      // sixteen.
      if (c.broken && i == c.burst / 2) messages.push_back(MakeMessage(15, 0, "n", 2, 30, 9));
      // The e-mails are thirty seconds apart, so sixteen of them span 450 seconds.
      messages.push_back(mail(9, 200 + 30 * i));
    }
    const std::vector<WalkedMessage> walked = WalkPacket(BuildPacket(messages));
    const BurstTracker tracker = TrackBursts(walked);
    const Verdict early = Judge(walked[0].header, tracker);
    EXPECT_EQ(VerdictWord(early), c.word) << c.what;
    EXPECT_EQ(VerdictWord(Judge(walked[1].header, tracker)), "take") << c.what;
    EXPECT_EQ(VerdictWord(Judge(walked.back().header, tracker)), c.word) << c.what;
    if (early.kind == Verdict::kRefuse) {
      // The early e-mail has method 7, so its detail ends with the decoder note. The last e-mail
      // has method 0 and has none.
      EXPECT_EQ(early.detail,
                "Too much mail from #9 @30; deleted (to #2) (once decoder DE7 has run)");
      EXPECT_EQ(Judge(walked.back().header, tracker).detail,
                "Too much mail from #9 @30; deleted (to #2)");
    }
  }
  // A message cut off at the end of the file is not fed: fifteen whole
  // e-mails and a sixteenth that runs past the end block nobody.
  std::vector<testing_support::PacketMessage> messages;
  for (int i = 0; i < 16; ++i) messages.push_back(mail(9, 200 + 30 * i));
  std::string bytes = BuildPacket(messages);
  // Removing one byte leaves the sixteenth e-mail cut off, so only fifteen are fed to the tracker.
  bytes.pop_back();
  const std::vector<WalkedMessage> walked = WalkPacket(bytes);
  ASSERT_EQ(walked.size(), 16u);
  EXPECT_FALSE(walked.back().complete);
  EXPECT_EQ(VerdictWord(Judge(walked[0].header, TrackBursts(walked))), "take");
}

TEST(PacketWalkTest, WalksByTheLengthsAndMarksWhatIsDamaged) {
  auto listed = MakeMessage(2, 0, "body");
  listed.list = {7, 9};
  listed.header.list_count = 2;
  listed.header.to_system = 0;
  const std::string good = BuildPacket({MakeMessage(15, 0, "one"), listed});
  bool exact = false;
  auto walked = WalkPacket(good, &exact);
  EXPECT_TRUE(exact);
  ASSERT_EQ(walked.size(), 2u);
  // 27 is the 24-byte header plus the three bytes of "one".
  EXPECT_EQ(walked[1].offset, 27u);
  EXPECT_EQ(walked[1].list, (std::vector<uint16_t>{7, 9}));
  EXPECT_EQ(walked[1].body, "body");
  EXPECT_TRUE(walked[1].plausible && walked[1].complete);

  // Cutting two bytes leaves the second body as "bo" and the walk short of an exact end.
  walked = WalkPacket(good.substr(0, good.size() - 2), &exact);
  EXPECT_FALSE(exact);
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_FALSE(walked[1].complete);
  EXPECT_EQ(walked[1].body, "bo");

  // Ten bytes are too few for a third header, so that message is both implausible and incomplete.
  walked = WalkPacket(good + std::string(10, '\xFF'), &exact);
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_FALSE(walked[2].plausible);  // to_user 0xFFFF
  EXPECT_FALSE(walked[2].complete);

  // An empty file has no messages and counts as ending exactly.
  EXPECT_TRUE(WalkPacket("", &exact).empty());
  EXPECT_TRUE(exact);
}

TEST(PacketWalkTest, PreviewAndJsonShowEveryByte) {
  const std::string bytes = std::string("Hi\0S\r\n\\\x1A\xE9", 9);
  EXPECT_EQ(Preview(bytes, 100), "Hi\\0S\\r\\n\\\\\\x1A\\xE9");
  EXPECT_EQ(Preview("abcdef", 3), "abc...");
  EXPECT_EQ(JsonString(bytes + "\"\t"), "\"Hi\\u0000S\\r\\n\\\\\\u001A\\u00E9\\\"\\t\"");
  EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
  // The UtcText cases cover the epoch, a leap day and the largest 32-bit timestamp.
  EXPECT_EQ(UtcText(812345678), "1995-09-29 03:34:38 UTC");
  EXPECT_EQ(UtcText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcText(4294967295u), "2106-02-07 06:28:15 UTC");
}

}  // namespace
