/*
 * Checks the return body built for undelivered mail at a fixed moment. It covers the exact text,
 * the rules for splitting title, sender and date, addressing by name or to user 0, and the headers
 * of returns found in this run's spool.
 */
#include "mailsort/delivery/return_mail.h"

#include "common/run_values.h"
#include "mailsort/testing/delivery_fixture.h"

using namespace std::string_literals;

namespace {

// Saturday, 1 July 1995, 08:56:43.
LocalTime Moment() {
  // Weekday 6 is the Saturday that the expected date text "Sat Jul 01 08:56:43 1995" names.
  return LocalTime{.year = 1995, .month = 7, .day = 1, .hour = 8, .minute = 56, .second = 43, .weekday = 6};
}

// Mail from #3 @40 to #77 @1 with main type 2. Passing 0 makes the sender a user 0 that can be
// reached only by its sender line.
NetMessageHeader Undelivered(uint16_t from_user = 3) {
  NetMessageHeader h;
  h.to_system = 1;
  h.to_user = 77;
  h.from_system = 40;
  h.from_user = from_user;
  h.main_type = 2;
  return h;
}

// The quoted part starts right after this heading, so the cases below compare only what follows
// it.
const std::string kHead = "\r\nYour undelivered mail is:\r\n\r\n";

using ReturnMailTest = DeliveryTest;

TEST_F(ReturnMailTest, BodyQuotesTheUndeliveredMessage) {
  // The trailing Ctrl-Z must not appear in the quoted text.
  const std::string body = "Hello\0JOE #3 @40\r\nFri Jun 30 1995\r\nthe text\x1A"s;
  const auto out = BuildReturnBody(Undelivered(), body, std::nullopt, Moment());
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "Your mail to #77 @1\0THE SYSOP #1 @1\r\nSat Jul 01 08:56:43 1995\r\n"
                  "\r\nThere is no #77 @1 on this system.\r\n"s +
                      kHead +
                      "Title: Hello\r\nFrom: JOE #3 @40\r\nDate: Fri Jun 30 1995\r\n\r\n"
                      "the text\r\n\r\n");
}

// Cases in order: an 80-character title makes the whole body text; without a CR only the title is
// split. Bare CR endings work too. An 80-character sender line stays in the text. An 80-character
// date line stays in the text after a sender line that was split. A body with no NUL is all title.
TEST_F(ReturnMailTest, SplittingRules) {
  struct Case {
    std::string body;
    std::string quote;  // from the Title line to the end
  } cases[] = {
      {std::string(80, 'T') + "\0S\r\nD\r\nx"s, "\r\n" + std::string(80, 'T') + "\0S\r\nD\r\nx"s},
      {"Title\0no carriage return"s, "Title: Title\r\n\r\nno carriage return"},
      {"Title\0S\rD\rx"s, "Title: Title\r\nFrom: S\r\nDate: D\r\n\r\nx"},
      {"Title\0"s + std::string(80, 's') + "\r\nx", "Title: Title\r\n\r\n" + std::string(80, 's') + "\r\nx"},
      {"Title\0S\r\n"s + std::string(80, 'd') + "\r\nx",
       "Title: Title\r\nFrom: S\r\n\r\n" + std::string(80, 'd') + "\r\nx"},
      {"Title"s, "Title: Title\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const auto out = BuildReturnBody(Undelivered(), c.body, std::nullopt, Moment());
    ASSERT_TRUE(out.has_value());
    const size_t quote = out->find(kHead) + kHead.size();
    EXPECT_EQ(out->substr(quote), c.quote + "\r\n\r\n") << c.body.substr(0, 20);
  }
}

TEST_F(ReturnMailTest, ByNameRecipientAndMessagesFromUserZero) {
  const std::string body = "Hi\0Gateway Joe@5.NET2\r\nDate\r\ntext"s;
  const auto by_name = BuildReturnBody(Undelivered(), body, "JANE DOE", Moment());
  ASSERT_TRUE(by_name.has_value());
  // A given name replaces "#77 @1" in the title and in the notice, with this system's number after
  // it.
  EXPECT_EQ(by_name->substr(0, 25), "Your mail to JANE DOE @1\0"s);
  EXPECT_NE(by_name->find("There is no JANE DOE @1 on this system."), std::string::npos);

  const auto from_gateway = BuildReturnBody(Undelivered(0), body, std::nullopt, Moment());
  ASSERT_TRUE(from_gateway.has_value());
  // For user 0 the sender line and its NUL come before the title of the return.
  EXPECT_EQ(from_gateway->substr(0, 21), "Gateway Joe@5.NET2\0Yo"s);
  // Without a sender line, a message from user 0 gets no return.
  EXPECT_FALSE(BuildReturnBody(Undelivered(0), "Hi\0no line"s, std::nullopt, Moment()).has_value());
}

TEST_F(ReturnMailTest, ReturnGoesToTheSenderThroughTheSpool) {
  ReturnMail(Undelivered(), "Hi\0JOE\r\nD\r\nx"s);
  ReturnMail(Undelivered(0), "Hi\0Gateway Joe\r\nD\r\nx"s);
  // This call builds nothing, so only two returns can be in the spool.
  ReturnMail(Undelivered(0), "no sender line"s);
  const auto spool = Spool();
  ASSERT_EQ(spool.size(), 2u);
  const NetMessageHeader& h = spool[0].header;
  EXPECT_EQ(h.to_system, 40);
  EXPECT_EQ(h.to_user, 3);
  EXPECT_EQ(h.from_system, 1);
  EXPECT_EQ(h.from_user, 1);
  // Main type 2 for a numbered sender; the user 0 return below goes out as 7 with to_user 0.
  EXPECT_EQ(h.main_type, 2);
  EXPECT_EQ(h.minor_type, 0);
  EXPECT_EQ(h.list_count, 0);
  EXPECT_EQ(h.method, 0);
  EXPECT_GT(h.timestamp, 0u);
  EXPECT_EQ(h.length, spool[0].body.size());
  EXPECT_EQ(spool[1].header.main_type, 7);
  EXPECT_EQ(spool[1].header.to_user, 0);
  EXPECT_EQ(spool[1].body.substr(0, 12), "Gateway Joe\0"s);
}

}  // namespace
