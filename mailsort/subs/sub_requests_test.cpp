/*
 * Tests HandleSubRequest, the list change marks, the subscriber list format and SendSubsInfo on
 * one board with a single network. The SubRequestTest fixture sets up four subs, their list and
 * attachment files, and a Handle helper that finds the local sub as the dispatcher would before
 * calling HandleSubRequest. The tests then read the spool packet, the log, the notice file and the
 * email index to check what each case left behind. Table tests run their cases in order against
 * shared files, so each case starts from the list the case before it left.
 */
#include "mailsort/subs/sub_requests.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/subs/list_change_mark.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/subs/subs_info.h"
#include "mailsort/subs/subscriber_list.h"

using testing_support::PacketMessage;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

using namespace std::string_literals;

namespace {

// Sub 0 General: type 100 hosted here, requests automatic. Sub 1 Closed:
// type 200 hosted here, not automatic. Sub 2 Remote: type 300 hosted by
// @77. Sub 3 Chat: string type "chat" hosted here, automatic.
class SubRequestTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(1, 3);
    WriteSubsTable({{"General", "GEN"}, {"Closed", "CLO"}, {"Remote", "REM"}, {"Chat", "CHAT"}});
    // Each "!n" line starts the network entries of sub n. The sub type (100, 200, 300, chat) is
    // followed by fields the fixture comment above sums up.
    WriteWholeFile(Data("SUBS.XTR"),
                   "!0\n$NET1 100 1\n!1\n$NET1 200\n!2\n$NET1 300 0 77\n!3\n$NET1 chat 1\n");
    Start();
    LoadNetSubTable(CurrentRun(), &CurrentMailsort());
    // The list of type 100 starts as systems 3 and 12. Nchat.NET starts empty, so the chat sub has
    // a list but no subscribers.
    Net("N100.NET", "3\r\n12\r\n");
    Net("Nchat.NET", "");
    // Each attachment holds a distinct word, so a test can tell from the end of a response body
    // which file was attached.
    Net("sa100.net", "ADDED-INFO");
    Net("sr100.net", "REFUSED-INFO");
    Net("sr200.net", "CLOSED-INFO");
    Net("sachat.net", "CHAT-INFO");
  }
  void Net(const std::string& name, const std::string& text) {
    WriteWholeFile(board->NetDir(0) + name, text);
  }
  std::string NetFile(const std::string& name) { return ReadWholeFile(board->NetDir(0) + name); }
  DispatchResult Handle(uint16_t main_type, uint16_t minor, uint16_t from,
                        const std::string& body, const std::string& text = "") {
    NetMessageHeader h;
    h.main_type = main_type;
    h.minor_type = minor;
    h.from_system = from;
    h.from_user = 4;
    h.to_system = 1;
    h.to_user = 0;
    h.timestamp = 900000000;
    h.length = static_cast<uint32_t>(body.size());
    const NetSubEntry* entry = nullptr;
    std::string path;
    // FindLocalSub fills entry and path as in a real run, and returns -1 for a sub type that is
    // not local, such as 555.
    const int sub = FindLocalSub(0, minor, text, &entry, &path);
    // Each message lies at a place of its own in LOCAL.NET, unless the
    // test replays one.
    CurrentMailsort().message_offset = replay_ ? last_offset_ : (last_offset_ += 100);
    return HandleSubRequest(h, body, text, sub, entry, path);
  }
  uint64_t last_offset_ = 0;
  bool replay_ = false;
  // The last log line.
  std::string LastLog() {
    // The log is closed first so that its buffered text reaches the file.
    LogClose();
    const std::string log = board->LogText();
    if (log.size() < 2) return "";
    // The search starts before the final CRLF. For "a\r\nbc\r\n" (7 bytes) it searches from index
    // 4, finds the CRLF at 1, and returns the 2 bytes from index 3: "bc".
    const size_t start = log.rfind("\r\n", log.size() - 3);
    return log.substr(start == std::string::npos ? 0 : start + 2,
                      log.size() - (start == std::string::npos ? 0 : start + 2) - 2);
  }
  std::vector<std::string> Notices() {
    const std::string smw = ReadData("SMW.DAT");
    std::vector<std::string> out;
    for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
      // Each notice is the first 81 bytes of its record, cut at the first NUL by c_str.
      out.push_back(smw.substr(p, 81).c_str());
    }
    return out;
  }
  // A response body without its date line, which holds the current time.
  static std::string WithoutDate(const std::string& body) {
    // The first CRLF ends the sender line and the second ends the date line, which is the only
    // line that changes with the clock.
    const size_t sender_end = body.find("\r\n");
    const size_t date_end = body.find("\r\n", sender_end + 2);
    if (date_end == std::string::npos) return body;
    return body.substr(0, sender_end + 2) + "<date>" + body.substr(date_end);
  }
};

TEST_F(SubRequestTest, RequestsForAHostedSub) {
  struct Case {
    uint16_t main_type, minor, from;
    const char* log;
    uint16_t response_type;
    std::string body;  // without the sub type prefix, date replaced
    const char* list_after;
    const char* notice;  // "" when none
  };
  // The cases share the list N100.NET: 7 is added, then added again (code 4), 12 is dropped, then
  // 99 is dropped though not listed (code 2). After those run the closed sub (code 3 with
  // CLOSED-INFO), the remote sub 300 and the unknown sub 555. The last two have no sub name in the
  // title because their sub is -1.
  const Case cases[] = {
      {16, 100, 7, "Sub type 100, @7 - Req Add: Added as subscriber.", 18,
       "\0Sub type 100 (General)\0THE SYSOP #1 @1\r\n<date>\r\nYou have been added to the sub."
       "\r\n\r\nADDED-INFO"s,
       "3\r\n7\r\n12\r\n", "Added @7 to sub type 100"},
      {16, 100, 7, "Sub type 100, @7 - Req Add: Was already subscribed to sub.", 18,
       "\4Sub type 100 (General)\0THE SYSOP #1 @1\r\n<date>\r\nYou are already in the sub.\r\n\r\n"s,
       "3\r\n7\r\n12\r\n", ""},
      {17, 100, 12, "Sub type 100, @12 - Req Drop: Was deleted from sub.", 19,
       "\0Sub type 100 (General)\0THE SYSOP #1 @1\r\n<date>\r\nYou have been removed from the "
       "sub.\r\n\r\n"s,
       "3\r\n7\r\n", "Removed @12 from sub type 100"},
      {17, 100, 99, "Sub type 100, @99 - Req Drop: Tried to unsubscribe, but wasn't subscribed.",
       19,
       "\2Sub type 100 (General)\0THE SYSOP #1 @1\r\n<date>\r\nYou were not listed for the sub."
       "\r\n\r\n"s,
       "3\r\n7\r\n", ""},
      {16, 200, 7, "Sub type 200, @7 - Req Add: Tried to subscribe - not allowed.", 18,
       "\3Sub type 200 (Closed)\0THE SYSOP #1 @1\r\n<date>\r\nThe sub is not under automatic "
       "control.  Send email instead.\r\n\r\nCLOSED-INFO"s,
       "3\r\n7\r\n", ""},
      {17, 200, 7, "Sub type 200, @7 - Req Drop: Tried to unsubscribe - not allowed", 19,
       "\3Sub type 200 (Closed)\0THE SYSOP #1 @1\r\n<date>\r\nThe sub is not under automatic "
       "control  Send email instead.\r\n\r\nCLOSED-INFO"s,
       "3\r\n7\r\n", ""},
      {16, 300, 7, "Sub type 300, @7 - Req Add: Can't add to sub - don't host it.", 18,
       "\1Sub type 300\0THE SYSOP #1 @1\r\n<date>\r\nThat sub is not hosted here.\r\n\r\n"s,
       "3\r\n7\r\n", ""},
      {17, 300, 7, "Sub type 300, @7 - Req Drop: Can't drop from sub - don't host it.", 19, "\1"s,
       "3\r\n7\r\n", ""},
      {16, 555, 7, "Sub type 555, @7 - Req Add: Can't add to sub - don't host it.", 18,
       "\1Sub type 555\0THE SYSOP #1 @1\r\n<date>\r\nThat sub is not hosted here.\r\n\r\n"s,
       "3\r\n7\r\n", ""},
  };
  size_t notices = 0;
  for (const Case& c : cases) {
    const size_t sent = Spool().size();
    EXPECT_EQ(Handle(c.main_type, c.minor, c.from, std::string(1, '\0')), DispatchResult::kDone);
    EXPECT_EQ(LastLog(), c.log);
    const std::vector<PacketMessage> spool = Spool();
    ASSERT_EQ(spool.size(), sent + 1) << c.log;
    const PacketMessage& r = spool.back();
    EXPECT_EQ(r.header.main_type, c.response_type) << c.log;
    EXPECT_EQ(r.header.minor_type, c.minor);
    EXPECT_EQ(r.header.to_system, c.from);
    EXPECT_EQ(r.header.to_user, 4);
    EXPECT_EQ(r.header.from_system, 1);
    EXPECT_EQ(WithoutDate(r.body), c.body) << c.log;
    EXPECT_EQ(NetFile("N100.NET"), c.list_after) << c.log;
    // Notices pile up in SMW.DAT, so the expected count is the running total of cases that leave
    // one.
    if (c.notice[0] != '\0') ++notices;
    ASSERT_EQ(Notices().size(), notices) << c.log;
    if (c.notice[0] != '\0') {
      EXPECT_EQ(Notices().back(), c.notice);
    }
  }
}

// A run stopped after a request rewrote the list but before the request
// was marked done: the replay of that very message (same place, header and
// body) answers as the first attempt did and notices the sysop, where another
// message asking the same is answered from the list as it stands.
TEST_F(SubRequestTest, ReplayedRequestIsAnsweredAsBeforeItsListChange) {
  // Each case first makes the change with a fresh message. It then sends either the same message
  // again (same offset) or a new one.
  struct Case {
    uint16_t main_type, from;
    bool replay;  // the same message again, else one at another place
    const char* log;
    int code;
    const char* notice;  // "" when none
  };
  const Case cases[] = {
      {16, 7, true, "Sub type 100, @7 - Req Add: Added as subscriber.", 0,
       "Added @7 to sub type 100"},
      {16, 7, false, "Sub type 100, @7 - Req Add: Was already subscribed to sub.", 4, ""},
      {17, 12, true, "Sub type 100, @12 - Req Drop: Was deleted from sub.", 0,
       "Removed @12 from sub type 100"},
      {17, 12, false, "Sub type 100, @12 - Req Drop: Tried to unsubscribe, but wasn't subscribed.",
       2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // The list is reset for each case so that the first Handle always makes the change.
    Net("N100.NET", "3\r\n12\r\n");
    replay_ = false;
    ASSERT_EQ(Handle(c.main_type, 100, c.from, std::string(1, '\0')), DispatchResult::kDone);
    const std::string list = NetFile("N100.NET");
    const size_t notices = Notices().size();
    replay_ = c.replay;
    ASSERT_EQ(Handle(c.main_type, 100, c.from, std::string(1, '\0')), DispatchResult::kDone);
    EXPECT_EQ(LastLog(), c.log);
    // Neither message may touch the list again: the replay finds its mark and skips the rewrite,
    // and the fresh message is answered from the list.
    EXPECT_EQ(NetFile("N100.NET"), list);
    const std::vector<PacketMessage> spool = Spool();
    ASSERT_FALSE(spool.empty());
    // Replays answer code 0 with a notice as the first time; fresh messages get code 4 (already
    // listed) or code 2 (not listed).
    EXPECT_EQ(spool.back().body[0], c.code);
    EXPECT_EQ(Notices().size(), notices + (c.notice[0] != '\0'));
    if (c.notice[0] != '\0') {
      EXPECT_EQ(Notices().back(), c.notice);
    }
  }
}

// Marks of several requests are kept side by side; one cut short, or one of
// another request, list or body, is no mark of this request.
TEST_F(SubRequestTest, ListChangeMarkNamesOneRequestOnly) {
  const std::string dir = board->NetDir(0);
  ListChangeRequest request;
  // This offset is above 32 bits. The "place" case below differs from it only in those high bits
  // (0x24), and it must not match, so the whole 64-bit offset is compared.
  request.packet_offset = 0x100000024ull;
  request.header.main_type = 16;
  request.header.minor_type = 100;
  request.header.from_system = 7;
  request.body = std::string(1, '\0');
  request.list_path = dir + "N100.NET";
  ListChangeRequest second = request;
  second.header.from_system = 9;
  ASSERT_TRUE(MarkListChange(dir, request));
  ASSERT_TRUE(MarkListChange(dir, second));
  // A later change (another request, left for later too) keeps the first.
  EXPECT_TRUE(ListChangedFor(dir, request));
  EXPECT_TRUE(ListChangedFor(dir, second));
  const struct {
    const char* what;
    void (*change)(ListChangeRequest*);
  } others[] = {
      {"place", [](ListChangeRequest* r) { r->packet_offset = 0x24; }},
      {"header", [](ListChangeRequest* r) { r->header.timestamp = 1; }},
      {"type", [](ListChangeRequest* r) { r->header.main_type = 17; }},
      {"body", [](ListChangeRequest* r) { r->body = "chat"; }},
      {"list", [](ListChangeRequest* r) { r->list_path += "X"; }},
  };
  for (const auto& other : others) {
    ListChangeRequest changed = request;
    other.change(&changed);
    EXPECT_FALSE(ListChangedFor(dir, changed)) << other.what;
  }
  const std::string whole = ReadWholeFile(ListChangeMarkPath(dir));
  // Removing the last byte cuts short the second mark only; the first, written before it, must
  // still be read.
  WriteWholeFile(ListChangeMarkPath(dir), whole.substr(0, whole.size() - 1));
  EXPECT_TRUE(ListChangedFor(dir, request)) << "the one before the one cut short";
  EXPECT_FALSE(ListChangedFor(dir, second)) << "cut short";
  ForgetListChanges(dir);
  EXPECT_FALSE(PlatformFileExists(ListChangeMarkPath(dir)));
  EXPECT_FALSE(ListChangedFor(dir, request)) << "none";
}

TEST_F(SubRequestTest, DisallowedRequesterGetsCode3WithTheRefusalAttachment) {
  // The sender 7 is among the numbers, and LoadSubscribers reads them whatever separates them.
  // Both the add and the drop are refused with code 3.
  Net("DISALLOW.NET", "4, 7 9");
  for (const uint16_t type : {16, 17}) {
    EXPECT_EQ(Handle(type, 100, 7, std::string(1, '\0')), DispatchResult::kDone);
    const PacketMessage r = Spool().back();
    EXPECT_EQ(r.body[0], 3);
    // A refusal attaches the sr file of the sub's type, here sr100.net; its 12 bytes end the body.
    EXPECT_EQ(r.body.substr(r.body.size() - 12), "REFUSED-INFO");
  }
  // A refused request never touches the subscriber list.
  EXPECT_EQ(NetFile("N100.NET"), "3\r\n12\r\n");
}

TEST_F(SubRequestTest, StringSubTypeTravelsInFrontAndNamesTheConfiguredFiles) {
  // Minor 0 means the sub type travels as text; "CHAT" finds the sub configured as "chat", whose
  // list Nchat.NET then gets system 7.
  EXPECT_EQ(Handle(16, 0, 7, "", "CHAT"), DispatchResult::kDone);
  EXPECT_EQ(LastLog(), "Sub type CHAT, @7 - Req Add: Added as subscriber.");
  EXPECT_EQ(NetFile("Nchat.NET"), "7\r\n");
  const PacketMessage r = Spool().back();
  // The response carries the type text and its NUL in front, followed by the code byte 0.
  EXPECT_EQ(r.body.substr(0, 6), std::string("CHAT\0\0", 6));
  EXPECT_EQ(r.body.substr(r.body.size() - 9), "CHAT-INFO");
}

TEST_F(SubRequestTest, AddResponseForAnUnknownSubDropsItAgain) {
  // Code 0 from @40 for the unknown sub 555 means this system was added to something it does not
  // carry.
  EXPECT_EQ(Handle(18, 555, 40, std::string("\0Welcome", 8)), DispatchResult::kDone);
  EXPECT_EQ(LastLog(), "Sub type 555, @40 - Resp Add: Got added to sub, but sub isn't local; "
                       "dropping it");
  const PacketMessage r = Spool().back();
  // The answer is a drop request (17) back to @40 whose body is the single code byte.
  EXPECT_EQ(r.header.main_type, 17);
  EXPECT_EQ(r.header.to_system, 40);
  EXPECT_EQ(r.body, std::string(1, '\0'));
  EXPECT_EQ(Notices(), std::vector<std::string>{"Sub type 555 not in //boardedit - can't add"});
  // A code other than 0 for the same unknown sub needs no action, so only a log line follows and
  // the spool still holds one message.
  EXPECT_EQ(Handle(18, 555, 40, "\1"), DispatchResult::kDone);
  EXPECT_EQ(LastLog(), "Sub type 555, @40 - Resp Add: Wasn't added to a sub that isn't here; so what?");
  EXPECT_EQ(Spool().size(), 1u);
}

TEST_F(SubRequestTest, ResponsesAreLoggedAndTheirTextGoesToTheSysop) {
  struct Case {
    uint16_t main_type;
    char code;
    const char* log;
    bool passed;
  };
  const Case cases[] = {
      {18, 0, "Resp Add: Successfully subscribed to sub.", true},
      {18, 1, "Resp Add: Remote system doesn't host the sub.", true},
      {18, 3, "Resp Add: Wasn't allowed to be added to sub.", true},
      {18, 4, "Resp Add: Was already subscribed to sub.", false},
      {18, 2, "Resp Add: Couldn't be added to sub.", true},
      {19, 0, "Resp Drop: Was unsubscribed from sub.", true},
      {19, 1, "Resp Drop: Host no longer hosts sub; oh well.", false},
      {19, 2, "Resp Drop: Was not subscribing to sub.", false},
      {19, 9, "Resp Drop: Couldn't be deleted from sub.", false},
  };
  size_t mails = 0;
  for (const Case& c : cases) {
    // The body is the code byte, then the title "Title", a NUL, and the text. The mail passed on
    // must show that title.
    const std::string body = std::string(1, c.code) + "Title" + std::string(1, '\0') + "text";
    // Type 300 is hosted by @77, so a response from 77 is a response to this system as a
    // subscriber.
    EXPECT_EQ(Handle(c.main_type, 300, 77, body), DispatchResult::kDone);
    EXPECT_EQ(LastLog(), std::string("Sub type 300, @77 - ") + c.log);
    if (c.passed) ++mails;
    const std::vector<HeaderRecord> index = EmailIndex();
    ASSERT_EQ(index.size(), mails) << c.log;
    if (c.passed) {
      EXPECT_EQ(index.back().title, "Title");
      EXPECT_EQ(index.back().destination_user, 1);
      EXPECT_EQ(index.back().from_system, 77);
      EXPECT_EQ(index.back().from_user, 1);
    }
  }
  // A body of the code byte alone, or none at all, passes nothing on.
  EXPECT_EQ(Handle(18, 300, 77, std::string(1, '\0')), DispatchResult::kDone);
  EXPECT_EQ(Handle(19, 300, 77, ""), DispatchResult::kDone);
  EXPECT_EQ(EmailIndex().size(), mails);
  // Responses never send anything back, whatever their code.
  EXPECT_TRUE(Spool().empty());
}

TEST_F(SubRequestTest, ListThatCannotBeReplacedIsKeptAndTheRequestWaits) {
  // A directory in place of N100.NET.NEW makes SaveSubscribers fail for both the add of 7 and the
  // drop of 12.
  ASSERT_TRUE(PlatformMakeDirectory(board->NetDir(0) + "N100.NET.NEW"));
  EXPECT_EQ(Handle(16, 100, 7, std::string(1, '\0')), DispatchResult::kNotNow);
  EXPECT_EQ(Handle(17, 100, 12, std::string(1, '\0')), DispatchResult::kNotNow);
  EXPECT_EQ(NetFile("N100.NET"), "3\r\n12\r\n");
  EXPECT_TRUE(Spool().empty());
  EXPECT_TRUE(Notices().empty());
  // The only line written is the NotNow line, which starts with "!" as in the
  // AnswerThatCannotBeSent test below.
  EXPECT_EQ(LastLog().substr(0, 1), "!");
}

TEST_F(SubRequestTest, AnswerThatCannotBeSent) {
  // A directory stands where the spool packet would go. The request waits,
  // without its line or notice; a list it rewrote stays rewritten (its mark
  // lets the next run answer it the same way).
  struct Case {
    uint16_t main_type, minor, from;
    std::string body;
    DispatchResult result;
    const char* list_after;
    std::vector<std::string> log;
    size_t notices;
  };
  const std::string zero(1, '\0');
  // The first six cases fail before any list change: the add of 12, who is already listed, the
  // drop of the unlisted 99, the closed sub, the remote sub twice, and the drop request for
  // unknown 555. The last two rewrite the list (add 7, then drop 12) and keep the rewrite though
  // their answers fail.
  const Case cases[] = {
      {16, 100, 12, zero, DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 16/100 from #4 @12 for the next run: the answer cannot be sent"}, 0},
      {17, 100, 99, zero, DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 17/100 from #4 @99 for the next run: the answer cannot be sent"}, 0},
      {16, 200, 7, zero, DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 16/200 from #4 @7 for the next run: the answer cannot be sent"}, 0},
      {16, 300, 7, zero, DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 16/300 from #4 @7 for the next run: the answer cannot be sent"}, 0},
      {17, 300, 7, zero, DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 17/300 from #4 @7 for the next run: the answer cannot be sent"}, 0},
      {18, 555, 40, zero + "Welcome", DispatchResult::kNotNow, "3\r\n12\r\n",
       {"! Left type 18/555 from #4 @40 for the next run: the answer cannot be sent"}, 0},
      {16, 100, 7, zero, DispatchResult::kNotNow, "3\r\n7\r\n12\r\n",
       {"! Left type 16/100 from #4 @7 for the next run: the answer cannot be sent"}, 0},
      {17, 100, 12, zero, DispatchResult::kNotNow, "3\r\n7\r\n",
       {"! Left type 17/100 from #4 @12 for the next run: the answer cannot be sent"}, 0},
  };
  const std::string spool = SpoolPacketName(board->NetDir(0), CurrentRun().instance);
  // With a directory at the spool packet's path, every SendMessage fails.
  ASSERT_TRUE(PlatformMakeDirectory(spool));
  for (const Case& c : cases) {
    LogClose();
    const size_t log_before = board->LogText().size();
    const size_t notices_before = Notices().size();
    EXPECT_EQ(Handle(c.main_type, c.minor, c.from, c.body), c.result) << c.log[0];
    EXPECT_EQ(NetFile("N100.NET"), c.list_after) << c.log[0];
    LogClose();
    std::vector<std::string> log;
    const std::string text = board->LogText();
    // Every line written during the case is collected. Each case must leave exactly its one "!
    // Left" line.
    for (size_t p = log_before; p < text.size();) {
      const size_t end = text.find("\r\n", p);
      log.push_back(text.substr(p, end - p));
      p = end + 2;
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(Notices().size(), notices_before + c.notices) << c.log[0];
  }
  // The spool path must still be a directory, so no failed send may have replaced it with a file.
  EXPECT_TRUE(std::filesystem::is_directory(spool)) << "nothing was written in its place";
}

TEST_F(SubRequestTest, HandWrittenListReadsInOrderWithoutDuplicates) {
  // The hand-written list mixes separators and repeats 3. Read without 3, it gives systems 7 and
  // 12 in order, and hits 2 counts both 3s.
  Net("N100.NET", "12, 3,3 and 7");
  SubscriberList list;
  EXPECT_EQ(LoadSubscribers(board->NetDir(0) + "N100.NET", 3, &list), NumberListRead::kRead);
  EXPECT_EQ(list.systems, (std::vector<uint16_t>{7, 12}));
  EXPECT_EQ(list.hits, 2u);
  AddSubscriber(&list, 3);
  // Adding 12 again leaves one 12, so the saved list has three systems.
  AddSubscriber(&list, 12);
  // The list is saved under a lowercase name. It must still land on N100.NET and leave no second
  // file that matches N100.*.
  ASSERT_TRUE(SaveSubscribers(board->NetDir(0) + "n100.net", list));
  EXPECT_EQ(NetFile("N100.NET"), "3\r\n7\r\n12\r\n");
  EXPECT_EQ(PlatformFindFiles(board->NetDir(0), "N100.*").size(), 1u);
}

class SubsInfoTest : public DeliveryTest {};

TEST_F(SubsInfoTest, LinesOfPublicHostedSubsWithAList) {
  MakeBoard(1, 3);
  // The answer's lines show this system as 56, the net_system set here.
  board->networks[0].net_system = 56;
  board->WriteNetworks();
  WriteSubsTable({{"Gen", "GEN", 0x60}, {"Nolist", "NOL"}, {"Other", "OTH", 0x10}, {"Far", "FAR"}});
  // Only subs 0 and 2 appear in the answer, sub 2 with both of its types. Sub 1 has no N5.NET. Sub
  // 3 has a list but is hosted by @40. The \x03 and the digit after it in sub 2's description do
  // not appear in its lines.
  WriteWholeFile(Data("SUBS.XTR"),
                 "!0\n@General chat\n$NET1 1234 3 0 3\n!1\n$NET1 5 2\n!2\n@Odd\x03" "1text\n"
                 "$NET1 77 2\n$NET1 78 2\n!3\n$NET1 9 2 40\n");
  Start();
  LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  for (const char* n : {"N1234.NET", "N77.NET", "N78.NET", "N9.NET"}) {
    WriteWholeFile(board->NetDir(0) + n, "3\r\n");
  }
  NetMessageHeader request;
  request.main_type = 20;
  request.from_system = 12;
  request.from_user = 2;
  request.to_system = 56;
  EXPECT_TRUE(SendSubsInfo(request));
  const std::vector<PacketMessage> spool = Spool();
  ASSERT_EQ(spool.size(), 1u);
  EXPECT_EQ(spool[0].header.main_type, 20);
  EXPECT_EQ(spool[0].header.minor_type, 1);
  EXPECT_EQ(spool[0].header.to_system, 12);
  EXPECT_EQ(spool[0].header.to_user, 2);
  EXPECT_EQ(spool[0].body,
            "1234       56 ART   General chat~3\r\n"
            "77         56 GN    Oddtext\r\n"
            "78         56 GN    Oddtext\r\n");
  LogClose();
  // A sent answer writes exactly one log line, which names the requester.
  EXPECT_EQ(board->LogText(), "+Sent subs info to @12\r\n");
}

TEST_F(SubsInfoTest, AnswerThatCannotBeSentIsNotLogged) {
  MakeBoard(1, 3);
  WriteSubsTable({{"Gen", "GEN"}});
  WriteWholeFile(Data("SUBS.XTR"), "!0\n$NET1 5 2\n");
  Start();
  LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  WriteWholeFile(board->NetDir(0) + "N5.NET", "3\r\n");
  NetMessageHeader request;
  request.from_system = 12;
  // A directory at the spool packet's path makes the answer fail; the test then checks that the
  // failure writes no log line.
  ASSERT_TRUE(PlatformMakeDirectory(SpoolPacketName(board->NetDir(0), CurrentRun().instance)));
  EXPECT_FALSE(SendSubsInfo(request));
  LogClose();
  EXPECT_EQ(board->LogText(), "");
}

TEST_F(SubsInfoTest, NoQualifyingSubNoAnswer) {
  MakeBoard(1, 3);
  WriteSubsTable({{"Gen", "GEN"}});
  WriteWholeFile(Data("SUBS.XTR"), "!0\n$NET1 5 2\n");  // public, but no list file
  Start();
  LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  NetMessageHeader request;
  request.from_system = 12;
  // Sub 0 is listed with no N5.NET, so there is nothing to send. That still counts as success, and
  // it writes no log line.
  EXPECT_TRUE(SendSubsInfo(request)) << "nothing to send is not a failure";
  EXPECT_TRUE(Spool().empty());
  LogClose();
  EXPECT_EQ(board->LogText(), "");
}

}  // namespace
