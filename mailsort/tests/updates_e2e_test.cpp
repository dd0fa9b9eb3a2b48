// End-to-end runs of mailsort receiving the network's control files, list
// parts, LINKTOOL files and subs information answers, and spooling external
// types for real child programs.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_order.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/tree_snapshot.h"
#include "mailsort/tests/mailsort_e2e_support.h"

using namespace std::string_literals;

namespace mailsort_e2e {
namespace {

std::string Reversed(std::string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

// A message from #8 @30 to #0. With method 1 the body is sent reversed: the
// test's method-1 decoder turns it back.
PacketMessage Message(uint16_t main_type, uint16_t minor, const std::string& body,
                      uint16_t method = 1) {
  // The fixed from and to numbers are the ones the expected log lines and receipts quote ("from #8
  // @30", answers to system 30 user 8).
  PacketMessage m = MakeMessage(main_type, minor, method == 1 ? Reversed(body) : body, 0, 30, 8);
  m.header.method = method;
  // A fixed send time keeps every run identical; it is 47 * 17280000 = 812160000.
  // ListPartsDeltasAndSubLists adds 1 to it to make a second, later sub list.
  m.header.timestamp = 47u * 17280000u;
  return m;
}

// Body of a named-file message: the 16-bit flags, low byte first, then the name, a NUL and the
// data. For example, flags 3, "Rules" and "PK" give "\x03\x00Rules\0PK". The tests expect flag bit
// 1 to pick .ZIP over .NET and bit 0 to replace the file (logged, with a notice) rather than
// append to it silently.
std::string NamedBody(uint16_t flags, const std::string& name, const std::string& data) {
  std::string body;
  body += static_cast<char>(flags & 0xFF);
  body += static_cast<char>(flags >> 8);
  return body + name + '\0' + data;
}

// Encodes a header into its kHeaderSize stored bytes, so tests can compare whole files that hold a
// header followed by its body (LINKTOOL.DAT, EXTERNAL.NET, spool copies).
std::string HeaderBytes(const NetMessageHeader& h) {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(h, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderSize);
}

// Each test gets a fresh Installation. Messages built with the default method 1 depend on the
// decoder that SetUp puts in place.
class UpdatesE2eTest : public ::testing::Test {
 protected:
  // The method-1 decoder sits in the network directory as DE1, the same naming DE259 and DE260 use
  // later.
  void SetUp() override { InstallProgram("handshake_decoder", Net("DE1")); }

  // Network 0 is the one the log and notices call NET1.
  std::string Net(const std::string& name) const { return inst.NetDir(0) + name; }
  std::string ReadNet(const std::string& name) const { return ReadWholeFile(Net(name)); }
  void WriteNet(const std::string& name, const std::string& bytes) const {
    WriteWholeFile(Net(name), bytes);
  }
  // Writes the messages as LOCAL.NET, runs mailsort once, and checks status 0. A LOCAL.NET still
  // present afterwards means some message was not consumed.
  ProgramResult Run(const std::vector<PacketMessage>& messages,
                    const std::vector<std::string>& env = {}) {
    WriteLocalNet(inst, BuildPacket(messages));
    const ProgramResult result = RunMailsort(inst, env);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(PathExists(LocalNetPath(inst))) << "every message was marked";
    return result;
  }
  // Rereads STATUS.DAT on every call, so it sees what the run left on disk rather than
  // inst.status. The file must hold at least offset + 4 bytes. The tests read the BBSLIST stamp at
  // 112 and the CONNECT stamp at 108.
  uint32_t StatusOnDisk(size_t offset) const {
    return GetU32(reinterpret_cast<const uint8_t*>(ReadWholeFile(inst.data_dir + "STATUS.DAT").data()) +
                  offset);
  }
  // Notices stored for user 1 (85-byte records of SMW.DAT).
  std::vector<std::string> SysopNotices() const {
    const std::string smw = ReadWholeFile(inst.data_dir + "SMW.DAT");
    std::vector<std::string> texts;
    // A trailing partial record is skipped. Bytes 83-84 of each record hold the user number, and
    // the notice text starts the record.
    for (size_t p = 0; p + 85 <= smw.size(); p += 85) {
      if (GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + p + 83) == 1) {
        texts.push_back(std::string(smw.c_str() + p));
      }
    }
    return texts;
  }
  // The messages of this run's finished spool packet.
  std::vector<PacketMessage> Sent() const { return ParsePacket(ReadNet("P1-2-0.NET")); }

  Installation inst;
};

// The incoming list is taken only when its ~ stamp is not older than the stored one: 700 < 800 is
// refused, 800 == 800 is taken. With no stored list, a body without any ~ line is refused too.
TEST_F(UpdatesE2eTest, SystemListNeedsACurrentStamp) {
  struct Case {
    const char* stored;  // nullptr: no BBSLIST.NET
    const char* body;
    bool taken;
  } cases[] = {
      {"~800\r\n@1\r\n", "~700\r\n@2\r\n", false},
      {"~800\r\n@1\r\n", "~800\r\n@2\r\n", true},
      {nullptr, "@2\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A separate Installation per case keeps one case's BBSLIST.NET and STATUS.DAT from reaching
    // the next. The fixture's inst is unused here, so DE1 is installed again.
    Installation board;
    InstallProgram("handshake_decoder", board.NetDir(0) + "DE1");
    if (c.stored != nullptr) WriteWholeFile(board.NetDir(0) + "BBSLIST.NET", c.stored);
    WriteLocalNet(board, BuildPacket({Message(1, 1, c.body)}));
    EXPECT_EQ(RunMailsort(board).status, 0);
    EXPECT_FALSE(PathExists(LocalNetPath(board)));
    const std::string list = ReadWholeFile(board.NetDir(0) + "BBSLIST.NET");
    // Offset 112 of STATUS.DAT is 0 in a fresh installation and becomes the list's stamp only when
    // the list is taken.
    const uint32_t stamp =
        GetU32(reinterpret_cast<const uint8_t*>(ReadWholeFile(board.data_dir + "STATUS.DAT").data()) +
               112);
    if (c.taken) {
      EXPECT_EQ(LogBody(board), std::vector<std::string>{"+Got BBSLIST.NET"});
      EXPECT_EQ(list, c.body);
      EXPECT_EQ(stamp, 800u);
    } else {
      EXPECT_EQ(LogBody(board),
                std::vector<std::string>{"6 Outdated net update type 1/1 from #8 @30"});
      // A refused list leaves whatever was stored before untouched.
      EXPECT_EQ(list, c.stored == nullptr ? "" : c.stored);
      EXPECT_EQ(stamp, 0u);
    }
  }
}

// The method-2 message runs DE2 after both lists. Without VARN_INSTANCE its copy still shows 0 at
// 112 and 108, because the stamps reach disk only at the end. With VARN_INSTANCE=1 they are
// already written when DE2 runs.
TEST_F(UpdatesE2eTest, StampsReachStatusDatAtOnceWithSeveralInstances) {
  // A second decoder copies STATUS.DAT while it runs, after both lists were
  // taken and before the run ends.
  InstallProgram("snapshot_file", Net("DE2"));
  const std::vector<std::string> snapshot_env = {"NETMAIL_TEST_SNAPSHOT_OF=" + inst.data_dir +
                                                 "STATUS.DAT"};
  const std::vector<PacketMessage> messages = {Message(1, 1, "~800\r\n@2\r\n"),
                                               Message(1, 2, "~900\r\n@2 3=1\r\n"),
                                               Message(15, 0, "hello", 2)};
  for (bool several : {false, true}) {
    SCOPED_TRACE(several ? "several instances" : "one instance");
    // Each pass starts from the same state: no snapshot, no stored lists, and STATUS.DAT rewritten
    // from inst.status with both stamps cleared.
    PlatformDelete(RecordPath(inst) + ".snap");
    PlatformDelete(Net("BBSLIST.NET"));
    PlatformDelete(Net("CONNECT.NET"));
    inst.WriteStatus();
    std::vector<std::string> env = snapshot_env;
    if (several) env.push_back("VARN_INSTANCE=1");
    Run(messages, env);
    const std::string during = ReadWholeFile(RecordPath(inst) + ".snap");
    // The copy must reach offset 112 + 4 bytes before either stamp is read.
    ASSERT_GE(during.size(), 116u);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(during.data());
    EXPECT_EQ(GetU32(at + 112), several ? 800u : 0u);
    EXPECT_EQ(GetU32(at + 108), several ? 900u : 0u);
    EXPECT_EQ(StatusOnDisk(112), 800u);
    EXPECT_EQ(StatusOnDisk(108), 900u);
  }
}

TEST_F(UpdatesE2eTest, ControlFilesNamedFilesAndNotices) {
  // A stored VARNNEWS.NET longer than the new one checks that minor 4 replaces the whole file and
  // leaves no old tail.
  WriteNet("VARNNEWS.NET", "old news that is longer than the new");
  // Minors 3 to 8 each go to a fixed file, and minor 6 appends to VARNNEWS.NET. Minor 9 carries a
  // named file. "news" is expected to be refused without a log line, and "LOG" and "log" both land
  // in LOG.NET.
  Run({Message(1, 3, "subs"), Message(1, 4, "news"), Message(1, 6, "+more"),
       Message(1, 5, "header"), Message(1, 7, "categ"), Message(1, 8, "networks"),
       Message(1, 9, NamedBody(1, "weather", "sunny")),
       Message(1, 9, NamedBody(1, "news", "the rule holds")),
       Message(1, 9, NamedBody(0, "LOG", "a")), Message(1, 9, NamedBody(0, "log", "b")),
       Message(1, 9, NamedBody(3, "Rules", "PK"))});
  // Log lines follow message order. Appends (minor 6 and the flag-0 named files) log nothing of
  // their own beyond minor 6's line.
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "+Got SUBS.LST", "+Got VARNNEWS.NET", "+Got more VARNNEWS.NET info",
                               "+Got FBACKHDR.NET", "+Got CATEG.NET", "+Got NETWORKS.LST",
                               "+Got file 'WEATHER.NET'", "+Got file 'RULES.ZIP'"}));
  // Only SUBS.LST, the minor-4 VARNNEWS.NET and the replaced named files leave a notice; the
  // header, category and network files do not.
  EXPECT_EQ(SysopNotices(), (std::vector<std::string>{
                                "New SUBS.LST file received", "New VARNNEWS.NET file received",
                                "Received 'WEATHER.NET' on NET1", "Received 'RULES.ZIP' on NET1"}));
  EXPECT_EQ(ReadNet("SUBS.LST"), "subs");
  EXPECT_EQ(ReadNet("VARNNEWS.NET"), "news+more");
  EXPECT_EQ(ReadNet("FBACKHDR.NET"), "header");
  EXPECT_EQ(ReadNet("CATEG.NET"), "categ");
  EXPECT_EQ(ReadNet("NETWORKS.LST"), "networks");
  EXPECT_EQ(ReadNet("WEATHER.NET"), "sunny");
  EXPECT_EQ(ReadNet("LOG.NET"), "ab");
  EXPECT_EQ(ReadNet("RULES.ZIP"), "PK");
  EXPECT_FALSE(PathExists(Net("NEWS.NET")));
}

// A named file without data: with flag bit 0 the file is deleted, without
// it nothing is written at all (no empty file is made, a stored one stays as
// it is). Neither logs a line or leaves a notice.
TEST_F(UpdatesE2eTest, NamedFileWithoutDataDeletesOrLeavesAlone) {
  struct Case {
    uint16_t flags;
    const char* file;
    const char* stored;  // nullptr: the file does not exist before
    const char* after;   // nullptr: the file does not exist after
  } cases[] = {
      {0, "EMPTY.NET", nullptr, nullptr}, {2, "EMPTY.ZIP", nullptr, nullptr},
      {0, "EMPTY.NET", "kept", "kept"},   {2, "EMPTY.ZIP", "kept", "kept"},
      {1, "EMPTY.NET", "old", nullptr},   {3, "EMPTY.ZIP", "old", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " flags " + std::to_string(c.flags));
    // The file and the log are cleared per case, so LogBody and the existence check reflect only
    // this run.
    PlatformDelete(Net(c.file));
    PlatformDelete(inst.log_dir + "NETDAT0.LOG");
    if (c.stored != nullptr) WriteNet(c.file, c.stored);
    Run({Message(1, 9, NamedBody(c.flags, "empty", ""))});
    EXPECT_TRUE(LogBody(inst).empty());
    EXPECT_TRUE(SysopNotices().empty());
    EXPECT_EQ(PathExists(Net(c.file)), c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(ReadNet(c.file), c.after);
    }
  }
}

// Names a message may carry where a file name or a sub type belongs: paths,
// device names, too long, not ASCII, empty, and texts a shell would act on.
const std::vector<std::string>& HostileNames() {
  // 17 names. Each test builds one message per name and flag value or message kind, so counts
  // below scale with this size.
  static const std::vector<std::string> names = {
      "../x"s,  "a\\b"s, "CON"s,   "NUL.NET"s,        std::string(40, 'A'), "caf\xE9"s, ""s,
      "/tmp/x"s, "..\\..\\x"s, "a b"s, "$(touch x)"s, "x;touch y"s, "SUBS"s, "LOCAL"s,
      "P1-2-0"s, "aux"s, "clock$"s};
  return names;
}

// An installation one level below an otherwise empty directory, so that a
// name climbing out of the board ("../../x") lands where the test looks.
struct NestedBoard {
  // The board lives in outer + "board/", so a name that climbs one level up still lands inside the
  // snapshot of outer.
  NestedBoard() : outer(PlatformMakeTempDirectory()), inst(1, 5, 2, outer + "board/") {
    InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
  }
  // Removes the whole temporary tree, the board included.
  ~NestedBoard() { PlatformRemoveTree(outer); }
  std::string outer;
  Installation inst;
};

// Runs mailsort on messages and gives the paths (below the outer directory)
// that the run added, removed or changed. STATUS.DAT, rewritten by every
// run, must keep its content.
std::vector<std::string> ChangesOfARun(NestedBoard* board,
                                       const std::vector<PacketMessage>& messages) {
  WriteLocalNet(board->inst, BuildPacket(messages));
  const std::string status_path = board->inst.data_dir + "STATUS.DAT";
  const std::string status = ReadWholeFile(status_path);
  // Snapshots are keyed by path relative to outer. That is why erase, find and count below use
  // names like "board/data/STATUS.DAT".
  auto before = testing_support::SnapshotTree(board->outer);
  EXPECT_EQ(RunMailsort(board->inst).status, 0);
  EXPECT_FALSE(PathExists(LocalNetPath(board->inst)));
  auto after = testing_support::SnapshotTree(board->outer);
  // STATUS.DAT's content is checked here, then dropped from both snapshots because the run
  // rewrites it even when nothing changes.
  EXPECT_EQ(ReadWholeFile(status_path), status);
  before.erase("board/data/STATUS.DAT");
  after.erase("board/data/STATUS.DAT");
  std::vector<std::string> changed;
  // Paths that are new or whose entry differs are collected from after. Paths that vanished are
  // collected from before, and the list is sorted so order of discovery does not matter.
  for (const auto& [path, entry] : after) {
    const auto was = before.find(path);
    if (was == before.end() || was->second != entry) changed.push_back(path);
  }
  for (const auto& entry : before) {
    if (after.count(entry.first) == 0) changed.push_back(entry.first);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

// 17 names times 4 flags give 68 named-file messages. The only expected changes are the log files,
// the consumed LOCAL.NET, record.txt and the directories holding them. No file of any name is
// made, and the log body stays empty.
TEST(UpdatesHostileE2eTest, HostileFileNamesAreDroppedWithoutATrace) {
  NestedBoard board;
  std::vector<PacketMessage> messages;
  for (const std::string& name : HostileNames()) {
    for (uint16_t flags : {0, 1, 2, 3}) {
      messages.push_back(Message(1, 9, NamedBody(flags, name, "hostile")));
    }
  }
  EXPECT_EQ(ChangesOfARun(&board, messages),
            (std::vector<std::string>{"board", "board/log", "board/log/NETDAT0.LOG",
                                      "board/log/netmail-runs.jsonl", "board/net1",
                                      "board/net1/LOCAL.NET", "board/record.txt"}));
  EXPECT_TRUE(LogBody(board.inst).empty());
}

// Sub types of subscription requests, and bodies that hold names, reach
// files only inside the network directory (the answers' spool packet, the
// answer files) and never a shell.
TEST(UpdatesHostileE2eTest, HostileSubTypesAndBodiesStayInTheNetworkDirectory) {
  // The detail directory lets type-20 answers be written. EXT_LIST.NET lists external type 7, so
  // the type 6/7 messages are spooled into EXTERNAL.NET.
  NestedBoard board;
  const std::string net = board.inst.NetDir(0);
  ASSERT_TRUE(PlatformMakeDirectory(net + "detail"));
  WriteWholeFile(net + "EXT_LIST.NET", "7\r\n");
  std::vector<PacketMessage> messages;
  for (const std::string& name : HostileNames()) {
    for (uint16_t request : {16, 17}) {
      // Types 16 and 17 each carry the name as the sub type, a NUL and a body, for two requests
      // per name.
      messages.push_back(Message(request, 0, name + '\0' + "body", 0));
    }
    for (uint16_t type : {6, 9, 20}) {
      // Minor 12 for type 9, 1 for type 20 and 7 for type 6 match the sub-list, subs-information
      // and external cases tested elsewhere.
      messages.push_back(Message(type, type == 9 ? 12 : type == 20 ? 1 : 7, name, 0));
    }
  }
  EXPECT_EQ(ChangesOfARun(&board, messages),
            (std::vector<std::string>{"board/log", "board/log/NETDAT0.LOG",
                                      "board/log/netmail-runs.jsonl", "board/net1",
                                      "board/net1/EXTERNAL.NET", "board/net1/LOCAL.NET",
                                      "board/net1/P1-2-0.NET", "board/net1/SUBS.12",
                                      "board/net1/detail", "board/net1/detail/30.RSP"}));
  // Every request was answered through the spool packet.
  EXPECT_EQ(ParsePacket(ReadWholeFile(net + "P1-2-0.NET")).size(), 2 * HostileNames().size());
}

TEST_F(UpdatesE2eTest, ListPartsDeltasAndSubLists) {
  // BBSLIST.515 is an existing delta that the incoming 0x203 delta extends. BBSLIST.519 (0x207) is
  // expected to be gone once part 7 arrives.
  WriteNet("BBSLIST.515", "@20\r\n");
  WriteNet("BBSLIST.519", "@71\r\n");
  // An old fixed time on BBSLIST.515 makes the later stamp checks meaningful: the whole list's
  // time must come from a part written in this run.
  PlatformSetStamp(Net("BBSLIST.515"), FileStamp{1000000000, 0});
  PacketMessage late_sub_list = Message(9, 13, "sub list 13", 0);
  late_sub_list.header.timestamp += 1;
  // Minor 0x105 is stored as BBSLIST.A05 and logged in decimal as BBSLIST.261. Minor 0x203 is
  // appended to BBSLIST.515 (515 = 0x203). Minor 7 is stored as BBSLIST.7 and sets the stamp at
  // 112 to its ~3.
  Run({Message(11, 0x105, "~20\r\n@5 *555\r\n"), Message(11, 0x203, "@21\r\n"),
       Message(11, 7, "~3\r\n@70\r\n"), Message(9, 12, "sub list 12", 0), late_sub_list});
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{"+Got BBSLIST.261", "+Got BBSLIST.515",
                                                     "+Got BBSLIST.7", "+Got SUBS.12"}));
  EXPECT_EQ(ReadNet("BBSLIST.A05"), "~20\r\n@5 *555\r\n");
  EXPECT_EQ(ReadNet("BBSLIST.515"), "@20\r\n@21\r\n");
  EXPECT_EQ(ReadNet("BBSLIST.7"), "~3\r\n@70\r\n");
  EXPECT_FALSE(PathExists(Net("BBSLIST.519")));
  EXPECT_EQ(ReadNet("SUBS.12"), "sub list 12");
  // The second sub list with the same minor and the later time is not stored.
  EXPECT_FALSE(PathExists(Net("SUBS.13")));
  FileStamp part, whole;
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.7"), &part));
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.NET"), &whole));
  EXPECT_EQ(whole.seconds, part.seconds);
  EXPECT_EQ(whole.nanoseconds, part.nanoseconds);
  EXPECT_EQ(StatusOnDisk(112), 3u);

  // One receipt in all, sent back to the sender @30 #8 from this system 1.
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.main_type, 15);
  EXPECT_EQ(sent[0].header.to_system, 30);
  EXPECT_EQ(sent[0].header.to_user, 8);
  EXPECT_EQ(sent[0].header.from_system, 1);
  EXPECT_EQ(sent[0].body, "BBSLIST.5 received on @1.NET1 on " + DateText());

  // The delta alone: the whole list takes the delta's time.
  Run({Message(11, 0x203, "@22\r\n")});
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.515"), &part));
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.NET"), &whole));
  EXPECT_EQ(whole.seconds, part.seconds);
  EXPECT_EQ(whole.nanoseconds, part.nanoseconds);

  // Part 0 is the index of a divided list; the whole list starts empty.
  WriteNet("BBSLIST.NET", "~1\r\n@1 *555\r\n");
  // Storing part 0, the index, resets BBSLIST.NET to a bare "\r\n" although it held a list.
  Run({Message(11, 0, "~4\r\n3 5 7\r\n")});
  EXPECT_EQ(ReadNet("BBSLIST.0"), "~4\r\n3 5 7\r\n");
  EXPECT_EQ(ReadNet("BBSLIST.NET"), "\r\n");
}

TEST_F(UpdatesE2eTest, PartMethodsAndOutdatedParts) {
  // Both decoders are installed, yet the tests expect method 259 to be used and method 260 refused
  // with "Bad method".
  InstallProgram("upcase_decoder", Net("DE259"));
  InstallProgram("upcase_decoder", Net("DE260"));
  WriteNet("CONNECT.A05", "~50\r\n@5 7\r\n");
  Run({Message(11, 3, "~1\r\n@3\r\n", 259), Message(11, 3, "~1\r\n@4\r\n", 260),
       Message(12, 0x105, "~49\r\n@5 9\r\n")});
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "+Got BBSLIST.3", "3 Bad method de260 for type 11/3 from #8 @30",
                               "6 Outdated net update type 12/261 from #8 @30"}));
  EXPECT_EQ(ReadNet("BBSLIST.3"), "~1\r\n@3\r\n");
  EXPECT_EQ(ReadNet("CONNECT.A05"), "~50\r\n@5 7\r\n");
  EXPECT_FALSE(PathExists(Net("P1-2-0.NET"))) << "no receipt for a refused part";
}

TEST_F(UpdatesE2eTest, LinktoolFilesByAcceptanceFlags) {
  // Offset 98 of STATUS.DAT holds the LINKTOOL acceptance flags; inst.status is changed in memory,
  // then written.
  PutU16(inst.status.data() + 98, 0x8001);
  inst.WriteStatus();
  WriteNet("BBSLIST.REQ", "an older and longer request");
  PacketMessage to_tool = Message(8, 5, "to the tool", 0);
  // list_count is cleared before Run so that HeaderBytes below matches the header stored verbatim
  // in LINKTOOL.DAT.
  to_tool.header.list_count = 0;
  // Expected: minor 4 dropped, minor 5 saved with its header, minor 1 replaces the longer
  // BBSLIST.REQ entirely, the method-0 minor 2 leaves no CONNECT.UPD, and the decoded minor 0
  // becomes BBSLIST.UPD. No log lines result.
  Run({Message(8, 4, "dropped update", 0), to_tool, Message(8, 1, "request", 0),
       Message(8, 2, "undecoded list update", 0), Message(8, 0, "list update")});
  EXPECT_TRUE(LogBody(inst).empty());
  EXPECT_EQ(ReadNet("LINKTOOL.DAT"), HeaderBytes(to_tool.header) + "to the tool");
  EXPECT_EQ(ReadNet("BBSLIST.REQ"), "request");
  EXPECT_EQ(ReadNet("BBSLIST.UPD"), "list update");
  EXPECT_FALSE(PathExists(Net("CONNECT.UPD")));
}

TEST_F(UpdatesE2eTest, SubsInformationAnswers) {
  ASSERT_TRUE(PlatformMakeDirectory(Net("detail")));
  WriteNet("SUBS.INF", "answers:\r\n");
  // The answer is appended to SUBS.INF and also written alone to detail/<sending system>.RSP, here
  // 30.RSP.
  Run({Message(20, 1, "from 30\r\n", 0)});
  EXPECT_EQ(ReadNet("SUBS.INF"), "answers:\r\nfrom 30\r\n");
  EXPECT_EQ(ReadNet("detail/30.RSP"), "from 30\r\n");
  EXPECT_TRUE(LogBody(inst).empty());
}

TEST_F(UpdatesE2eTest, ExternalTypesAreSpooledAndHandedToTheirPrograms) {
  // EXT_LIST.NET lists types 5, 17 and 7, and EPROGS.NET gives each program a range of type-27
  // minors.
  WriteNet("EXT_LIST.NET", "5\r\n17\r\n7\r\n");
  WriteNet("EPROGS.NET", "LOWPROG 10 19\r\nEXTPROG 30 49\r\n");
  InstallProgram("snapshot_file", Net("LOWPROG"));
  InstallProgram("snapshot_file", Net("EXTPROG"));
  const PacketMessage external = Message(6, 7, "external", 0);
  const PacketMessage unlisted = Message(6, 8, "unlisted", 0);
  const PacketMessage forty = Message(27, 40, "forty", 0);
  const PacketMessage thirty = Message(27, 30, "thirty", 0);
  const PacketMessage twenty = Message(27, 20, "twenty", 0);
  // Expected: 6/7 is listed and saved with its header in EXTERNAL.NET, 6/8 is not listed, 27/40
  // and 27/30 fall in 30-49 and go to EXTPROG, and 27/20 is in no range.
  Run({external, unlisted, forty, thirty, twenty});
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{"5 Unwanted external type 8 from #8 @30",
                                                     "5 Unwanted new external type 20 from #8 @30"}));
  EXPECT_EQ(ReadNet("EXTERNAL.NET"), HeaderBytes(external.header) + "external");
  EXPECT_EQ(RecordedLines(inst),
            std::vector<std::string>{"[EXTPROG][" + Net("TEMP1.NET") + "][.0]"});
  // EXTPROG ran once, on a spool file holding both messages in arrival order. LOWPROG, with no
  // minor in 10-19, did not run, and both spool files are gone afterwards.
  EXPECT_EQ(ReadWholeFile(RecordPath(inst) + ".snap"),
            HeaderBytes(forty.header) + "forty" + HeaderBytes(thirty.header) + "thirty");
  EXPECT_FALSE(PathExists(Net("TEMP1.NET")));
  EXPECT_FALSE(PathExists(Net("TEMP0.NET")));
}

TEST_F(UpdatesE2eTest, SpoolFileLeftByAStoppedRunStillReachesItsProgram) {
  WriteNet("EPROGS.NET", "LOWPROG 10 19\r\nEXTPROG 30 49\r\n");
  InstallProgram("snapshot_file", Net("EXTPROG"));
  InstallProgram("snapshot_file", Net("LOWPROG"));
  const PacketMessage left = Message(27, 31, "left behind", 0);
  // A spool file left without any LOCAL.NET is still handed to its program on the next run and
  // removed.
  WriteNet("TEMP1.NET", HeaderBytes(left.header) + "left behind");
  ASSERT_EQ(RunMailsort(inst).status, 0);  // no LOCAL.NET at all
  EXPECT_EQ(RecordedLines(inst),
            std::vector<std::string>{"[EXTPROG][" + Net("TEMP1.NET") + "][.0]"});
  EXPECT_EQ(ReadWholeFile(RecordPath(inst) + ".snap"), HeaderBytes(left.header) + "left behind");
  EXPECT_FALSE(PathExists(Net("TEMP1.NET")));
}

// The network's lists as they come by mail: mailsort stores them and meshcalc
// then routes over them exactly as over the same lists put in place by hand.
struct ListMessage {
  uint16_t main_type;
  uint16_t minor;
  // The file name a by-hand installation gets, e.g. minor 0x205 is BBSLIST.517.
  const char* file;  // where the list belongs
  const char* body;
};

struct RoutedSystem {
  uint16_t system;
  // Signed, since the stored 16-bit hop is cast to int16_t and may be negative.
  int16_t route;
};

// The routing database meshcalc wrote: system and first hop of every record.
std::vector<RoutedSystem> Routes(const std::string& bbsdata) {
  std::vector<RoutedSystem> routes;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bbsdata.data());
  // Records are 68 bytes, with the system at offset 0 and the first hop at offset 60. A trailing
  // partial record is ignored.
  for (size_t p = 0; p + 68 <= bbsdata.size(); p += 68) {
    routes.push_back({GetU16(at + p), static_cast<int16_t>(GetU16(at + p + 60))});
  }
  return routes;
}

// Lets EXPECT_EQ compare RoutedSystem vectors, and PrintTo shows failures as "@system->route".
bool operator==(const RoutedSystem& a, const RoutedSystem& b) {
  return a.system == b.system && a.route == b.route;
}

void PrintTo(const RoutedSystem& r, std::ostream* os) { *os << "@" << r.system << "->" << r.route; }

// Two fresh installations per case: by_mail gets each list as a method-1 message, while by_hand
// gets the same bodies written straight to the named files.
TEST(ReceivedListsE2eTest, MeshcalcRoutesOverReceivedPartsAsOverListsWrittenDirectly) {
  struct Case {
    const char* layout;
    std::vector<ListMessage> lists;
    std::vector<RoutedSystem> routes;
  } cases[] = {
      {"groups 5 and 7 with all parts",
       {{11, 0, "BBSLIST.0", "~3\r\n:A\r\n5 7\r\n"},
        {11, 0x105, "BBSLIST.A05",
         "~3\r\n@1 *555-0001 #2400 \"One\"\r\n@2 *555-0002 #2400 \"Two\"\r\n"
         "@3 *555-0003 \"Three\"\r\n"},
        {11, 7, "BBSLIST.7", "~3\r\n@70 *777-0070 \"Seventy\"\r\n@71 *777-0071\r\n"},
        {11, 0x205, "BBSLIST.517", "@3 .\r\n@4 *555-0004 \"Four\"\r\n"},
        {12, 0, "CONNECT.0", "~3\r\n@2 70\r\n@70 2\r\n"},
        {12, 0x105, "CONNECT.A05", "~3\r\n@1 2\r\n@2 1 4\r\n@4 2\r\n"},
        {12, 7, "CONNECT.7", "~3\r\n@70 71\r\n@71 70\r\n"}},
       {{1, 1}, {2, 2}, {4, 2}, {70, 2}, {71, 2}}},
      {"whole lists and a part, priced",
       {{11, 0, "BBSLIST.0", "~4\r\n5\r\n"},
        {1, 1, "BBSLIST.NET", "~4\r\n@1 *555-0001 #9600\r\n@2 *555-0002 #9600\r\n"},
        {11, 0x105, "BBSLIST.A05", "~4\r\n@5 *555-0005 #2400\r\n@6 *555-0006 #2400\r\n"},
        {1, 2, "CONNECT.NET", "~4\r\n@1 2=1 5=9\r\n@2 1=1 5=1 6=1\r\n@5 2=1 1=9\r\n@6 2=1\r\n"}},
       {{1, 1}, {2, 2}, {5, 2}, {6, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Installation by_mail;
    Installation by_hand;
    InstallProgram("handshake_decoder", by_mail.NetDir(0) + "DE1");
    std::vector<PacketMessage> messages;
    for (const ListMessage& list : c.lists) {
      messages.push_back(Message(list.main_type, list.minor, list.body));
      WriteWholeFile(by_hand.NetDir(0) + list.file, list.body);
    }
    WriteLocalNet(by_mail, BuildPacket(messages));
    ASSERT_EQ(RunMailsort(by_mail).status, 0);
    ASSERT_FALSE(PathExists(LocalNetPath(by_mail))) << "every list was taken";
    for (const ListMessage& list : c.lists) {
      // mailsort must store each body unchanged under the same name the by-hand board uses.
      EXPECT_EQ(ReadWholeFile(by_mail.NetDir(0) + list.file), list.body) << list.file;
    }

    for (const Installation* board : {&by_mail, &by_hand}) {
      // Both boards get the same CALLOUT.NET before meshcalc runs from each board's root with its
      // config path.
      WriteWholeFile(board->NetDir(0) + "CALLOUT.NET", "@2\r\n");
      const ProgramResult run =
          testing_support::RunBinary("meshcalc", {"!" + board->config_path}, board->root);
      ASSERT_EQ(run.status, 0) << run.output;
    }
    const std::string database = ReadWholeFile(by_mail.NetDir(0) + "BBSDATA.NET");
    EXPECT_EQ(Routes(database), c.routes);
    // Besides the decoded routes, meshcalc's database files and BBSLIST.5 must be byte-identical
    // between the two boards.
    for (const char* name : {"BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU", "BBSLIST.5"}) {
      EXPECT_EQ(ReadWholeFile(by_mail.NetDir(0) + name), ReadWholeFile(by_hand.NetDir(0) + name))
          << name;
    }
  }
}

}  // namespace
}  // namespace mailsort_e2e
