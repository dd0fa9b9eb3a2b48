/*
 * Tests the named-file update. The first test runs NamedFileName over a table of accepted and
 * dropped base names. The remaining tests drive ReceiveFile with hand-built bodies and check the
 * files in the network directory, the log lines and the sysop notices left behind.
 */
#include "mailsort/updates/named_file.h"

#include "mailsort/updates/updates_test_support.h"

using namespace std::string_literals;

namespace {

// Builds a message body with flags low byte first, then the name, a NUL and the data. For example,
// flags 2 with "Weather" gives "\x02\x00Weather\0" followed by the data.
std::string NamedBody(uint16_t flags, const std::string& name, const std::string& data) {
  std::string body;
  body += static_cast<char>(flags & 0xFF);
  body += static_cast<char>(flags >> 8);
  return body + name + '\0' + data;
}

TEST(NamedFileNameTest, OnlyPlainNamesOfTheNetworksOwnFilesAreTaken) {
  struct Case {
    std::string name;
    bool zip;
    // A null file means NamedFileName must return nothing for that input.
    const char* file;  // nullptr: dropped
  } cases[] = {
      {"weather", false, "WEATHER.NET"},
      {"Rules2", true, "RULES2.ZIP"},
      {"A", false, "A.NET"},
      {"ABCDEFGH", false, "ABCDEFGH.NET"},
      {"ABCDEFGHI", false, nullptr},  // 9 characters
      {std::string(40, 'A'), false, nullptr},
      {"", false, nullptr},
      {"news", false, nullptr},  // subscriber lists begin with N
      {"p1", false, nullptr},
      {"SUBS", false, nullptr},
      {"Z1", false, nullptr},
      {"MAIL", false, nullptr},
      {"LOCAL", false, nullptr},
      {"localx", false, nullptr},  // reserved words are prefixes
      {"CALLOUT", false, nullptr},
      {"contact", false, nullptr},
      {"DEAD", false, nullptr},
      {"BBSDATA", false, nullptr},
      {"ALLOW", false, nullptr},
      {"DISALLOW", false, nullptr},
      {"KILL", false, nullptr},
      {"LASTSYS", false, nullptr},
      {"TEMP1", false, nullptr},
      {"EXTERNAL", false, nullptr},
      {"EPROGS", false, nullptr},
      {"EPREPROC", false, nullptr},
      {"CON", false, nullptr},
      {"COM1", false, nullptr},
      {"AUX", false, nullptr},
      {"PRN", false, nullptr},
      {"LPT1", false, nullptr},
      {"CLOCK", false, "CLOCK.NET"},  // only CLOCK$ is a device
      {"EXT_LIST", false, nullptr},
      {"../x", false, nullptr},
      {"a\\b", false, nullptr},
      {"a/b", false, nullptr},
      {"..", false, nullptr},
      {"NUL.NET", false, nullptr},
      {"caf\xE9", false, nullptr},
      {"A B", false, nullptr},
      {"A-B", false, nullptr},
  };
  // SCOPED_TRACE tags any failure with the base name of the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = NamedFileName(c.name, c.zip);
    if (c.file == nullptr) {
      // The streamed *got is only evaluated when the expectation fails, which is exactly when got
      // holds a value.
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.file);
    }
  }
}

using ReceiveFileTest = UpdatesTest;

TEST_F(ReceiveFileTest, ReplaceFlagReplacesAndTellsTheSysop) {
  // The old content is longer than the new one, so a leftover tail would show if the file were
  // overwritten in place rather than replaced.
  WriteNet("WEATHER.NET", "old forecast, longer than the new one");
  const std::string body = NamedBody(1, "weather", "sunny\r\n");
  EXPECT_EQ(ReceiveFile(Header(1, 9, 1), body), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("WEATHER.NET"), "sunny\r\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"+Got file 'WEATHER.NET'"});
  EXPECT_EQ(Notices(), std::vector<std::string>{"Received 'WEATHER.NET' on NET1"});
}

TEST_F(ReceiveFileTest, WithoutReplaceFlagTheDataIsAppendedSilently) {
  WriteNet("WEATHER.ZIP", "PK");
  // Flag 2 selects WEATHER.ZIP. The appended bytes follow the stored "PK", giving "PK\x03\x04".
  EXPECT_EQ(ReceiveFile(Header(1, 9, 1), NamedBody(2, "Weather", "\x03\x04"s)),
            DispatchResult::kDone);
  // Two appends to a file that does not exist yet: the first creates LOG.NET and the second
  // extends it.
  EXPECT_EQ(ReceiveFile(Header(1, 9, 1), NamedBody(0, "LOG", "line 1\r\n")),
            DispatchResult::kDone);
  EXPECT_EQ(ReceiveFile(Header(1, 9, 1), NamedBody(0, "LOG", "line 2\r\n")),
            DispatchResult::kDone);
  EXPECT_EQ(ReadNet("WEATHER.ZIP"), "PK\x03\x04");
  EXPECT_EQ(ReadNet("LOG.NET"), "line 1\r\nline 2\r\n");
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(Notices().empty());
}

TEST_F(ReceiveFileTest, EmptyDataWithReplaceFlagDeletesTheFile) {
  WriteNet("OLDNEWS.NET", "x");
  // Replace flag with empty data: the file goes away and no "+Got file" line is written.
  EXPECT_EQ(ReceiveFile(Header(1, 9, 1), NamedBody(1, "OLDNEWS", "")), DispatchResult::kDone);
  EXPECT_FALSE(NetExists("OLDNEWS.NET"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ReceiveFileTest, DroppedNamesAndMalformedBodiesTouchNothing) {
  WriteNet("SUBS.LST", "list");
  WriteNet("NEWS.NET", "news");
  const std::vector<std::string> bodies = {
      NamedBody(1, "news", "replaced?"),
      NamedBody(1, "SUBS", "replaced?"),
      NamedBody(1, "../x", "escaped?"),
      NamedBody(1, "..\\x", "escaped?"),
      NamedBody(1, "", "empty name"),
      "\x01"s,                       // shorter than its flags
      "\x01\x00WEATHER"s,            // the name runs to the end: no data at all
  };
  for (const std::string& body : bodies) {
    EXPECT_EQ(ReceiveFile(Header(1, 9, 1), body), DispatchResult::kDone);
  }
  // Only the two files written before the calls remain.
  EXPECT_EQ(NetFiles(), (std::vector<std::string>{"NEWS.NET", "SUBS.LST"}));
  EXPECT_EQ(ReadNet("NEWS.NET"), "news");
  EXPECT_EQ(ReadNet("SUBS.LST"), "list");
  // Neither spelling of a file escaped from "../x" or "..\\x" may appear under the board root.
  EXPECT_FALSE(testing_support::PathExists(board->root + "x.NET"));
  EXPECT_FALSE(testing_support::PathExists(board->root + "X.NET"));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
