// End-to-end runs of mailsort with posts and subscription requests.
#include <gtest/gtest.h>

#include <set>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/install_config.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/sub_board_layout.h"
#include "common/testing/tree_snapshot.h"
#include "mailsort/core/sub_tables.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using namespace std::string_literals;

// One sub GEN (block file texts unless storage says otherwise, at most 100
// posts unless maximum says otherwise), hosted here on NET1 as type 100 with subscribers 5, 7, 9 and this
// system.
void MakeSubBoard(Installation* inst, uint8_t storage = 2, uint16_t maximum = 100) {
  uint8_t r[kSubBoardRecordSize] = {};
  std::string("General").copy(reinterpret_cast<char*>(r), 40);
  std::string("GEN").copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, maximum);
  r[59] = storage;
  WriteWholeFile(inst->data_dir + "SUBS.DAT", std::string(reinterpret_cast<char*>(r), sizeof r));
  WriteWholeFile(inst->data_dir + "SUBS.XTR", "!0\r\n$NET1 100 1\r\n");
  WriteWholeFile(inst->NetDir(0) + "N100.NET", "5\r\n7\r\n9\r\n1\r\n");
}

PacketMessage Post(uint16_t from_system, const std::string& title) {
  PacketMessage m = MakeMessage(3, 100, MailBody(title, "Poster #4 @" + std::to_string(from_system), "Words"),
                                0, from_system, 4);
  m.header.timestamp = 900000000;
  return m;
}

TEST(SubsE2eTest, PostsAreStoredOncePassedOnAndRefusedWithTheirCodes) {
  Installation inst;
  MakeSubBoard(&inst);
  const PacketMessage post = Post(5, "Hello all");
  WriteLocalNet(inst, BuildPacket({post, post, Post(8, "Stranger")}));
  RunMailsort(inst);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "9 Duplicate post from #4 @5 (type 100); deleted",
                               "7 Disallowed system @8 posting on sub type 100",
                           }));
  const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  ASSERT_GE(index.size(), 200u);
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(index.data()) + 85), 1);
  const std::vector<PacketMessage> out = ParsePacket(ReadWholeFile(inst.NetDir(0) + "P1-2-0.NET"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].header.main_type, 3);
  EXPECT_EQ(out[0].header.minor_type, 100);
  EXPECT_EQ(out[0].list, (std::vector<uint16_t>{7, 9}));
  EXPECT_EQ(out[0].body, post.body);
}

// A run killed before it saved message_serial leaves a text in its own file
// under the serial the next run takes again: the file is passed over.
TEST(SubsE2eTest, OwnTextFileOfAKilledRunIsNotOverwritten) {
  Installation inst;
  MakeSubBoard(&inst, 1);
  PutU32(inst.status.data() + 87, 0x1a2b);
  inst.WriteStatus();
  PlatformMakeDirectory(inst.text_dir + "GEN");
  WriteWholeFile(inst.text_dir + "GEN/1a2b", "stored before the kill");
  WriteLocalNet(inst, BuildPacket({Post(5, "Hello all")}));
  RunMailsort(inst);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_EQ(ReadWholeFile(inst.text_dir + "GEN/1a2b"), "stored before the kill");
  const std::string text = ReadWholeFile(inst.text_dir + "GEN/1a2c");
  EXPECT_NE(text.find("Words"), std::string::npos) << text;
  const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  ASSERT_GE(index.size(), 200u);
  const uint8_t* post = reinterpret_cast<const uint8_t*>(index.data()) + 100;
  EXPECT_EQ(post[95], 1);
  EXPECT_EQ(GetU32(post + 96), 0x1a2cu);
}

// The post count of GEN's index, 0 when it has no control record.
size_t PostsOnDisk(const Installation& inst) {
  const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  return index.size() < 100 ? 0 : GetU16(reinterpret_cast<const uint8_t*>(index.data()) + 85);
}

// The titles of GEN's posts and the index file's length.
std::vector<std::string> GenTitles(const Installation& inst, size_t* length = nullptr) {
  const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  if (length != nullptr) *length = index.size();
  std::vector<std::string> titles;
  const uint16_t total = GetU16(reinterpret_cast<const uint8_t*>(index.data()) + 85);
  for (size_t n = 1; n <= total && (n + 1) * 100 <= index.size(); ++n) {
    titles.push_back(index.substr(n * 100, 81).c_str());
  }
  return titles;
}

TEST(SubsE2eTest, FullSubDeletesItsFirstPostNotKeptAndFreesItsText) {
  // At most 3 posts; post 1 carries status 0x04, so post 2 makes room.
  Installation inst;
  MakeSubBoard(&inst, 2, 3);
  WriteLocalNet(inst, BuildPacket({Post(5, "P1"), Post(5, "P2"), Post(5, "P3")}));
  RunMailsort(inst);
  std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  ASSERT_EQ(GenTitles(inst), (std::vector<std::string>{"P1", "P2", "P3"}));
  index[100 + 82] = static_cast<char>(index[100 + 82] | 0x04);
  WriteWholeFile(inst.data_dir + "GEN.SUB", index);
  const auto* second = reinterpret_cast<const uint8_t*>(index.data()) + 200;
  ASSERT_EQ(second[95], 2) << "a block-file text";
  const uint32_t ref = GetU32(second + 96);
  const size_t table_entry = ref / 2048 * 1052672 + 2 * (ref % 2048);
  ASSERT_NE(GetU16(reinterpret_cast<const uint8_t*>(
                       ReadWholeFile(inst.text_dir + "GEN.DAT").data()) + table_entry), 0);

  WriteLocalNet(inst, BuildPacket({Post(5, "P4")}));
  RunMailsort(inst);
  size_t length = 0;
  EXPECT_EQ(GenTitles(inst, &length), (std::vector<std::string>{"P1", "P3", "P4"}));
  EXPECT_EQ(length, index.size()) << "the index keeps its length";
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(
                       ReadWholeFile(inst.text_dir + "GEN.DAT").data()) + table_entry), 0)
      << "post 2's text is freed";
  EXPECT_FALSE(PathExists(inst.data_dir + "GEN.SUB.DEL"));
  EXPECT_TRUE(LogBody(inst).empty());
}

TEST(SubsE2eTest, DuplicateFarBackIsNotRecognised) {
  // "Old" and then 200 more posts: a copy of "Old" lies 201 posts back, out
  // of the 163 the check reads; one of "P 199" lies within them.
  Installation inst;
  MakeSubBoard(&inst, 2, 1000);
  std::vector<PacketMessage> first{Post(5, "Old")};
  for (int i = 0; i < 200; ++i) first.push_back(Post(5, "P " + std::to_string(i)));
  WriteLocalNet(inst, BuildPacket(first));
  RunMailsort(inst);
  ASSERT_EQ(GenTitles(inst).size(), 201u);
  WriteLocalNet(inst, BuildPacket({Post(5, "Old"), Post(5, "P 199")}));
  RunMailsort(inst);
  EXPECT_EQ(LogBody(inst),
            std::vector<std::string>{"9 Duplicate post from #4 @5 (type 100); deleted"});
  const std::vector<std::string> titles = GenTitles(inst);
  ASSERT_EQ(titles.size(), 202u);
  EXPECT_EQ(titles.back(), "Old");
}

TEST(SubsE2eTest, AddRequestIsAnsweredAndTheListRewritten) {
  Installation inst;
  MakeSubBoard(&inst);
  WriteWholeFile(inst.NetDir(0) + "sa100.net", "RULES");
  WriteLocalNet(inst, BuildPacket({MakeMessage(16, 100, std::string(1, '\0'), 0, 12, 3)}));
  RunMailsort(inst);
  EXPECT_EQ(LogBody(inst), std::vector<std::string>{"Sub type 100, @12 - Req Add: Added as subscriber."});
  EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + "N100.NET"), "1\r\n5\r\n7\r\n9\r\n12\r\n");
  const std::vector<PacketMessage> out = ParsePacket(ReadWholeFile(inst.NetDir(0) + "P1-2-0.NET"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].header.main_type, 18);
  EXPECT_EQ(out[0].header.to_system, 12);
  EXPECT_EQ(out[0].body[0], 0);
  EXPECT_EQ(out[0].body.substr(out[0].body.size() - 5), "RULES");
}

// The texts of the sysop notices in SMW.DAT.
std::vector<std::string> Notices(const Installation& inst) {
  const std::string smw = ReadWholeFile(inst.data_dir + "SMW.DAT");
  std::vector<std::string> out;
  for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
    out.push_back(smw.substr(p, 81).c_str());
  }
  return out;
}

// The messages of the finished spool packet of a network directory.
std::vector<PacketMessage> Sent(const Installation& inst, int network) {
  return ParsePacket(ReadWholeFile(MailsortOutboundName(inst.NetDir(network), 0)));
}

TEST(SubsE2eTest, HostileSubTypeTextsTakeTheUnknownSubPaths) {
  // Sub type texts that would leave the directory, name a device, run long
  // or carry bytes above 0x7F: none names a configured sub, so each takes
  // the paths of an unknown sub, and no file is made or changed but the log,
  // the network's packets and the sysop's notice about the add response.
  struct Case {
    std::string text;     // as sent, in front of the body
    std::string shown;    // the sub type as lines and answers give it
    char code;            // the byte after the 7 characters kept
    std::vector<std::string> log;
    size_t answers;       // messages sent back
  };
  const std::string long_text(40, 'L');
  const Case cases[] = {
      {"../x", "../x", 0,
       {"1 Unknown sub type ../x from @5",
        "Sub type ../x, @5 - Req Add: Can't add to sub - don't host it.",
        "Sub type ../x, @5 - Req Drop: Can't drop from sub - don't host it.",
        "Sub type ../x, @5 - Resp Add: Got added to sub, but sub isn't local; dropping it",
        "Sub type ../x, @5 - Resp Drop: Was not subscribing to sub."},
       3},
      {"a/b", "a/b", 0,
       {"1 Unknown sub type a/b from @5",
        "Sub type a/b, @5 - Req Add: Can't add to sub - don't host it.",
        "Sub type a/b, @5 - Req Drop: Can't drop from sub - don't host it.",
        "Sub type a/b, @5 - Resp Add: Got added to sub, but sub isn't local; dropping it",
        "Sub type a/b, @5 - Resp Drop: Was not subscribing to sub."},
       3},
      {"CON", "CON", 0,
       {"1 Unknown sub type CON from @5",
        "Sub type CON, @5 - Req Add: Can't add to sub - don't host it.",
        "Sub type CON, @5 - Req Drop: Can't drop from sub - don't host it.",
        "Sub type CON, @5 - Resp Add: Got added to sub, but sub isn't local; dropping it",
        "Sub type CON, @5 - Resp Drop: Was not subscribing to sub."},
       3},
      // Only 7 characters are taken; the code byte is then one of the L's.
      {long_text, "LLLLLLL", 'L',
       {"1 Unknown sub type LLLLLLL from @5",
        "Sub type LLLLLLL, @5 - Req Add: Can't add to sub - don't host it.",
        "Sub type LLLLLLL, @5 - Req Drop: Can't drop from sub - don't host it.",
        "Sub type LLLLLLL, @5 - Resp Add: Wasn't added to a sub that isn't here; so what?",
        "Sub type LLLLLLL, @5 - Resp Drop: Couldn't be deleted from sub."},
       2},
      {"\xE9\xFF/..", "\xE9\xFF/..", 0,
       {"1 Unknown sub type \xE9\xFF/.. from @5",
        "Sub type \xE9\xFF/.., @5 - Req Add: Can't add to sub - don't host it.",
        "Sub type \xE9\xFF/.., @5 - Req Drop: Can't drop from sub - don't host it.",
        "Sub type \xE9\xFF/.., @5 - Resp Add: Got added to sub, but sub isn't local; dropping it",
        "Sub type \xE9\xFF/.., @5 - Resp Drop: Was not subscribing to sub."},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Installation inst;
    MakeSubBoard(&inst);
    // The requests' and responses' own text: the code byte 2 for the drop
    // response ("was not subscribing") unless the long text overrides it.
    const std::string front = c.text + '\0';
    const std::string post_body = front + MailBody("Title", "Poster #4 @5", "Words");
    WriteLocalNet(inst, BuildPacket({
                            MakeMessage(26, 0, post_body, 0, 5, 4),
                            MakeMessage(16, 0, front + '\0', 0, 5, 4),
                            MakeMessage(17, 0, front + '\0', 0, 5, 4),
                            MakeMessage(18, 0, front + "\0Welcome"s, 0, 5, 4),
                            MakeMessage(19, 0, front + '\2', 0, 5, 4),
                        }));
    const testing_support::TreeSnapshot before = testing_support::SnapshotTree(inst.root);
    const ProgramResult run = RunMailsort(inst);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    EXPECT_EQ(LogBody(inst), c.log);

    // What changed lies in the network or log directory, or is the notice
    // or STATUS.DAT (which every run's end writes back).
    const testing_support::TreeSnapshot after = testing_support::SnapshotTree(inst.root);
    std::set<std::string> changed;
    for (const auto& [path, what] : after) {
      const auto old = before.find(path);
      if (old == before.end() || old->second != what) changed.insert(path);
    }
    for (const auto& [path, what] : before) {
      if (after.count(path) == 0) changed.insert(path);
    }
    for (const std::string& path : changed) {
      const bool allowed = path == "net1" || path.rfind("net1/", 0) == 0 || path == "log" ||
                           path.rfind("log/", 0) == 0 || path == "data" ||
                           path == "data/SMW.DAT" || path == "data/STATUS.DAT";
      EXPECT_TRUE(allowed) << path;
      EXPECT_EQ(path.find(c.shown), std::string::npos) << path;
    }
    EXPECT_EQ(ReadWholeFile(inst.data_dir + "GEN.SUB").size(), 0u) << "no post stored";
    EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + "N100.NET"), "5\r\n7\r\n9\r\n1\r\n");
    const std::vector<std::string> notices = Notices(inst);
    if (c.code == 0) {
      EXPECT_EQ(notices,
                std::vector<std::string>{"Sub type " + c.shown + " not in //boardedit - can't add"});
    } else {
      EXPECT_TRUE(notices.empty());
    }

    // The answers name the sub as it came, in front of their body.
    const std::vector<PacketMessage> out = Sent(inst, 0);
    ASSERT_EQ(out.size(), c.answers);
    const uint16_t types[] = {18, 19, 17};
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].header.main_type, types[i]);
      EXPECT_EQ(out[i].header.minor_type, 0);
      EXPECT_EQ(out[i].header.to_system, 5);
      EXPECT_EQ(out[i].body.substr(0, c.shown.size() + 1), c.shown + '\0');
    }
    EXPECT_EQ(out[0].body[c.shown.size() + 1], 1) << "add answer: not hosted here";
    EXPECT_EQ(out[1].body.substr(c.shown.size() + 1), "\1"s) << "drop answer: the code only";
  }
}

// The status byte of a post stored in a sub with flag 0x10: 0x08 when the
// sub is hosted here on the arrival entry or carried on more than one
// network. Several entries on one network are still one network. 0x20 marks
// an installation of more than one network.
TEST(SubsE2eTest, ArrivedStatusCountsNetworksNotEntries) {
  struct Case {
    const char* what;
    int networks;     // configured
    const char* xtr;  // SUBS.XTR of sub 0; the post arrives on NET1 as type 100
    uint8_t status;
  } cases[] = {
      {"two entries on one network, both hosted elsewhere", 1,
       "!0\r\n$NET1 100 0 5\r\n$NET1 200 0 6\r\n", 0x00},
      {"the same with two networks configured", 2,
       "!0\r\n$NET1 100 0 5\r\n$NET1 200 0 6\r\n", 0x20},
      {"one entry hosted elsewhere", 1, "!0\r\n$NET1 100 0 5\r\n", 0x00},
      {"one entry hosted here", 1, "!0\r\n$NET1 100 0 0\r\n", 0x08},
      {"entries on two networks, both hosted elsewhere", 2,
       "!0\r\n$NET1 100 0 5\r\n$NET2 200 0 6\r\n", 0x28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst(c.networks);
    MakeSubBoard(&inst);
    std::string subs = ReadWholeFile(inst.data_dir + "SUBS.DAT");
    subs[53] = static_cast<char>(kSubNoResend);
    WriteWholeFile(inst.data_dir + "SUBS.DAT", subs);
    WriteWholeFile(inst.data_dir + "SUBS.XTR", c.xtr);
    WriteLocalNet(inst, BuildPacket({Post(5, "Flagged")}));
    const ProgramResult run = RunMailsort(inst);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(LogBody(inst).empty());
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
    ASSERT_GE(index.size(), 200u);
    EXPECT_EQ(static_cast<uint8_t>(index[100 + 82]), c.status);
  }
}

// A response without body bytes reads its code from the NUL that follows
// every body in memory: code 0, added or removed. So does one whose body is
// shorter than its sub type text. Nothing is passed on to the sysop as mail.
TEST(SubsE2eTest, ResponseWithoutBodyBytesReadsAsCodeZero) {
  Installation inst;
  MakeSubBoard(&inst);
  WriteLocalNet(inst, BuildPacket({
                          MakeMessage(19, 100, "", 0, 5, 1),
                          MakeMessage(18, 100, "", 0, 5, 1),
                          MakeMessage(19, 0, "100\0"s, 0, 5, 1),
                          MakeMessage(19, 0, "100", 0, 5, 1),
                          MakeMessage(18, 300, "", 0, 6, 1),
                      }));
  const ProgramResult run = RunMailsort(inst);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_EQ(LogBody(inst),
            (std::vector<std::string>{
                "Sub type 100, @5 - Resp Drop: Was unsubscribed from sub.",
                "Sub type 100, @5 - Resp Add: Successfully subscribed to sub.",
                "Sub type 100, @5 - Resp Drop: Was unsubscribed from sub.",
                "Sub type 100, @5 - Resp Drop: Was unsubscribed from sub.",
                "Sub type 300, @6 - Resp Add: Got added to sub, but sub isn't local; dropping it",
            }));
  // The add response for a sub not here is answered with a drop request.
  const std::vector<PacketMessage> out = Sent(inst, 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].header.main_type, 17);
  EXPECT_EQ(out[0].header.minor_type, 300);
  EXPECT_EQ(out[0].header.to_system, 6);
  EXPECT_EQ(out[0].body, std::string(1, '\0'));
  EXPECT_EQ(Notices(inst), std::vector<std::string>{"Sub type 300 not in //boardedit - can't add"});
  EXPECT_EQ(ReadWholeFile(inst.data_dir + "EMAIL.DAT").size(), 0u) << "no text passed on";
}

// A number list that is there but cannot be read (here a directory stands in
// its place) is not an empty list: the message that needs it stays unmarked
// with a "!" line, nothing is answered, stored or rewritten, and the next
// run, with the file back, handles it once.
TEST(SubsE2eTest, UnreadableNumberListsLeaveTheirMessagesForTheNextRun) {
  PacketMessage external = MakeMessage(6, 7, "external body", 0, 5, 4);
  const struct Case {
    const char* file;      // in the network directory
    const char* restored;  // its content once it is back; nullptr: none
    PacketMessage message;
    std::string cause;
    std::vector<std::string> log_after;
  } cases[] = {
      {"N100.NET", "5\r\n7\r\n9\r\n1\r\n", Post(5, "Waiting"),
       "the subscriber list of sub type 100 cannot be read", {}},
      {"N100.NET", "5\r\n7\r\n9\r\n1\r\n", MakeMessage(16, 100, std::string(1, '\0'), 0, 12, 3),
       "the subscriber list cannot be read",
       {"Sub type 100, @12 - Req Add: Added as subscriber."}},
      {"N100.NET", "5\r\n7\r\n9\r\n1\r\n", MakeMessage(17, 100, std::string(1, '\0'), 0, 7, 3),
       "the subscriber list cannot be read", {"Sub type 100, @7 - Req Drop: Was deleted from sub."}},
      {"DISALLOW.NET", nullptr, MakeMessage(16, 100, std::string(1, '\0'), 0, 12, 3),
       "DISALLOW.NET cannot be read", {"Sub type 100, @12 - Req Add: Added as subscriber."}},
      {"EXT_LIST.NET", "7\r\n", external, "EXT_LIST.NET cannot be read", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " for type " + std::to_string(c.message.header.main_type));
    Installation inst;
    MakeSubBoard(&inst);
    const std::string blocked = inst.NetDir(0) + c.file;
    PlatformDelete(blocked);
    ASSERT_TRUE(PlatformMakeDirectory(blocked));
    WriteLocalNet(inst, BuildPacket({c.message}));
    const ProgramResult first = RunMailsort(inst);
    EXPECT_EQ(first.status, 1) << "the message waits for the next run\n" << first.output;
    const NetMessageHeader& h = c.message.header;
    EXPECT_EQ(LogBody(inst),
              (std::vector<std::string>{
                  Format("! Left type %u/%u from #%u @%u for the next run: ", h.main_type,
                         h.minor_type, h.from_user, h.from_system) +
                      c.cause,
                  "! 1 message(s) left in LOCAL.NET for the next run"}));
    bool well_formed = false;
    const std::vector<PacketMessage> left = LocalMessages(inst, &well_formed);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].header.main_type, h.main_type) << "unmarked";
    EXPECT_FALSE(PathExists(MailsortOutboundName(inst.NetDir(0), 0))) << "nothing answered or sent";
    EXPECT_EQ(PostsOnDisk(inst), 0u) << "no post stored";
    EXPECT_FALSE(PathExists(inst.NetDir(0) + "EXTERNAL.NET"));

    PlatformRemoveTree(blocked);
    if (c.restored != nullptr) WriteWholeFile(blocked, c.restored);
    PlatformDelete(inst.log_dir + "NETDAT0.LOG");
    const ProgramResult second = RunMailsort(inst);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(LogBody(inst), c.log_after);
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    if (h.main_type == 3) {
      EXPECT_EQ(GenTitles(inst), std::vector<std::string>{"Waiting"});
    }
    if (h.main_type == 6) {
      EXPECT_EQ(ParsePacket(ReadWholeFile(inst.NetDir(0) + "EXTERNAL.NET")).size(), 1u);
    }
  }
}

// An area name of SUBS.DAT that is not a plain file name (it climbs out of
// its directory, names a drive or a device, holds a control byte) names no
// file: posts to the sub stay unmarked with a "!" line naming the sub, and
// the run touches nothing outside the board. With the name mended, the next
// run stores the post.
TEST(SubsE2eTest, AreaNameThatIsNoPlainFileNameLeavesThePostAlone) {
  const std::string names[] = {"../../ESC", "..",  "a/b",  "..\\..\\ESC", "C:ESC", "CON",
                               "nul",       "Aux", "COM1", "lpt9",         "PRN.X", "ES\x01",
                               ""};
  for (const std::string& area : names) {
    SCOPED_TRACE("area '" + area + "'");
    const std::string outer = PlatformMakeTempDirectory();
    {
      Installation inst(1, 5, 2, outer + "board/");
      MakeSubBoard(&inst, 1);
      PlatformMakeDirectory(inst.text_dir + "ESC");
      std::string subs = ReadWholeFile(inst.data_dir + "SUBS.DAT");
      subs.replace(41, 12, std::string(12, '\0'));
      subs.replace(41, area.size(), area);
      WriteWholeFile(inst.data_dir + "SUBS.DAT", subs);
      WriteLocalNet(inst, BuildPacket({Post(5, "Escaping")}));

      const testing_support::TreeSnapshot before = testing_support::SnapshotTree(outer);
      const ProgramResult first = RunMailsort(inst);
      EXPECT_EQ(first.status, 1) << "the post waits for the next run\n" << first.output;
      EXPECT_EQ(LogBody(inst),
                (std::vector<std::string>{
                    "! Left type 3/100 from #4 @5 for the next run: the area name of sub 0 "
                    "(General) is not a plain file name",
                    "! 1 message(s) left in LOCAL.NET for the next run"}));
      bool well_formed = false;
      const std::vector<PacketMessage> left = LocalMessages(inst, &well_formed);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].header.main_type, 3) << "unmarked";
      // Only the log, the run ledger, STATUS.DAT, LOCAL.NET and the count of
      // runs that left mail may change.
      testing_support::TreeSnapshot unchanged = before;
      testing_support::TreeSnapshot after = testing_support::SnapshotTree(outer);
      for (const char* path : {"board/log", "board/log/NETDAT0.LOG",
                               "board/log/netmail-runs.jsonl", "board/data",
                               "board/data/STATUS.DAT", "board/net1", "board/net1/LOCAL.CNT",
                               "board/net1/LOCAL.NET"}) {
        unchanged.erase(path);
        after.erase(path);
      }
      EXPECT_EQ(testing_support::TreeDifferences(unchanged, after), "");

      subs.replace(41, 12, std::string(12, '\0'));
      subs.replace(41, 3, "ESC");
      WriteWholeFile(inst.data_dir + "SUBS.DAT", subs);
      PlatformDelete(inst.log_dir + "NETDAT0.LOG");
      const ProgramResult second = RunMailsort(inst);
      EXPECT_EQ(second.status, 0) << second.output;
      EXPECT_TRUE(LogBody(inst).empty());
      EXPECT_FALSE(PathExists(LocalNetPath(inst)));
      const std::string index = ReadWholeFile(inst.data_dir + "ESC.SUB");
      ASSERT_GE(index.size(), 200u);
      EXPECT_EQ(index.substr(100, 9), "Escaping"s + '\0');
    }
    PlatformRemoveTree(outer);
  }
}

TEST(SubsE2eTest, SecondNetworkNamesItselfInLinesNoticesAndSubsInfo) {
  // One sub carried on NET1 as type 100 and on NET2 as "chat", hosted here
  // on both, requests automatic and public; the run is on NET2.
  Installation inst(2);
  uint8_t r[kSubBoardRecordSize] = {};
  std::string("General").copy(reinterpret_cast<char*>(r), 40);
  std::string("GEN").copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, 100);
  r[59] = 2;
  WriteWholeFile(inst.data_dir + "SUBS.DAT", std::string(reinterpret_cast<char*>(r), sizeof r));
  WriteWholeFile(inst.data_dir + "SUBS.XTR", "!0\r\n$NET1 100 3\r\n$NET2 chat 3\r\n");
  WriteWholeFile(inst.NetDir(0) + "N100.NET", "5\r\n");
  WriteWholeFile(inst.NetDir(1) + "Nchat.NET", "8\r\n");
  PacketMessage post = MakeMessage(26, 0, "chat\0"s + MailBody("Hi", "Poster #4 @8", "Words"),
                                   0, 8, 4);
  post.header.timestamp = 900000000;
  WriteLocalNet(inst,
                BuildPacket({MakeMessage(16, 0, "CHAT\0\0"s, 0, 7, 3), MakeMessage(20, 0, "", 0, 9, 2),
                             post}),
                1);
  const ProgramResult run = RunMailsort(inst, {}, {".1"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "Sub type CHAT, @7.NET2 - Req Add: Added as subscriber.",
                               "+Sent subs info to @9.NET2",
                           }));
  EXPECT_EQ(Notices(inst), std::vector<std::string>{"NET2: Added @7 to sub type CHAT"});
  EXPECT_EQ(ReadWholeFile(inst.NetDir(1) + "Nchat.NET"), "7\r\n8\r\n");

  const std::vector<PacketMessage> here = Sent(inst, 1);
  ASSERT_EQ(here.size(), 3u);
  EXPECT_EQ(here[0].header.main_type, 18);
  EXPECT_EQ(here[1].header.main_type, 20);
  EXPECT_EQ(here[1].body, "chat    " "    1 GR    General\r\n");
  EXPECT_EQ(here[2].header.main_type, 26);
  EXPECT_EQ(here[2].list, std::vector<uint16_t>{7});
  // NET1's subscribers get the post as type 3 of their sub type.
  const std::vector<PacketMessage> there = Sent(inst, 0);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].header.main_type, 3);
  EXPECT_EQ(there[0].header.minor_type, 100);
  EXPECT_EQ(there[0].list, std::vector<uint16_t>{5});
  const std::vector<HeaderRecord> stored = [&] {
    std::vector<HeaderRecord> posts;
    const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
    const uint16_t total = GetU16(reinterpret_cast<const uint8_t*>(index.data()) + 85);
    for (uint16_t n = 1; n <= total; ++n) {
      posts.push_back(DecodeHeaderRecord(reinterpret_cast<const uint8_t*>(index.data()) + n * 100, true));
    }
    return posts;
  }();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].flags, 0x20);
  ASSERT_TRUE(stored[0].network_index.has_value());
  EXPECT_EQ(*stored[0].network_index, 1);
}

}  // namespace
}  // namespace mailsort_e2e
