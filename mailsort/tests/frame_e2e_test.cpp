// End-to-end runs of mailsort: the frame's steps around the two passes.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/outbound.h"
#include "common/platform_files.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

// This is the complete console output of a run that prints no progress line, and tests compare
// against it exactly.
constexpr char kQuietRun[] = "\n\nnet35: Unpacking NET1 local mail...\n\n";

// A message every run refuses and marks: main type 4 is unknown (code 4).
// to_user and from_user tell the messages apart in the log.
PacketMessage Refused(uint16_t id, const std::string& body = "") {
  return MakeMessage(4, 0, body, /*to_user=*/1, /*from_system=*/2, /*from_user=*/id);
}

// This is the log line that Refused(id) produces. For example, Refused(5) logs "4 Unknown message
// type 4/0 to #1 from #5 @2".
std::string RefusedLine(uint16_t id) {
  return "4 Unknown message type 4/0 to #1 from #" + std::to_string(id) + " @2";
}

// Even without LOCAL.NET, the run deletes NETUP.XXX and renames the leftover spool packet to
// P1-2-0.NET with its content unchanged, and the log stays empty.
TEST(FrameE2eTest, NoLocalNetStillTidiesUpAndFinishesOldSpools) {
  Installation inst;
  WriteWholeFile(inst.NetDir(0) + "NETUP.XXX", "x");
  WriteWholeFile(SpoolPacketName(inst.NetDir(0), 1), "left by an earlier run");
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kQuietRun);
  EXPECT_FALSE(PathExists(inst.NetDir(0) + "NETUP.XXX"));
  EXPECT_FALSE(PathExists(SpoolPacketName(inst.NetDir(0), 1)));
  EXPECT_EQ(testing_support::ReadWholeFile(inst.NetDir(0) + "P1-2-0.NET"),
            "left by an earlier run");
  EXPECT_EQ(inst.LogText(), "");
}

// An empty packet and a packet whose messages are all marked are both deleted, and the log gets
// only its start line.
TEST(FrameE2eTest, EmptyAndAllMarkedPacketsAreDeletedWithOnlyTheStartLine) {
  const std::vector<std::string> packets = {
      "",
      BuildPacket({Marked(Refused(1, "abc")), Marked(Refused(2)), Marked(Refused(3, "xyz"))}),
  };
  for (const std::string& packet : packets) {
    Installation inst;
    WriteLocalNet(inst, packet);
    const ProgramResult result = RunMailsort(inst);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kQuietRun) << "no progress line for marked messages";
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    // The program and this test link the same build stamp.
    EXPECT_EQ(inst.LogText(), "#mailsort.exe: net35 (" + BuildDate() + ", " + BuildTime() +
                                  ") [NET1]\r\n");
  }
}

// Each message gives one log line in packet order. The progress line for the last message reads
// #3/3 with its type.
TEST(FrameE2eTest, DispatchesEveryMessageInOrderAndDeletesThePacket) {
  Installation inst;
  WriteLocalNet(inst, BuildPacket({Refused(1, "one"), Refused(2), Refused(3, "three")}));
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{RefusedLine(1), RefusedLine(2),
                                                     RefusedLine(3)}));
  EXPECT_NE(result.output.find("  Analyzing #3/3,  Type=4/0          \r"), std::string::npos);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
}

// The first three messages are marked, as a cut-short run would leave them. Only messages 4 to 6
// are dispatched, and progress counts from the first unmarked one: "#1/3".
TEST(FrameE2eTest, RunCutShortIsResumedAfterItsMarkedPrefix) {
  Installation inst;
  std::vector<PacketMessage> messages;
  for (uint16_t id = 1; id <= 6; ++id) messages.push_back(Refused(id, std::string(id, 'b')));
  for (int k = 0; k < 3; ++k) messages[k] = Marked(messages[k]);
  WriteLocalNet(inst, BuildPacket(messages));
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{RefusedLine(4), RefusedLine(5),
                                                     RefusedLine(6)}));
  EXPECT_NE(result.output.find("  Analyzing #1/3,"), std::string::npos);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
}

// With sub lists blocked, the refused messages on either side of the post are marked 0xFFFF. The
// post stays with its type and body unchanged, and the packet stays well formed.
TEST(FrameE2eTest, MessageLeftForLaterKeepsThePacketAndIsRetriedAlone) {
  Installation inst;
  // A sub list that cannot be stored now must survive the run.
  BlockSubLists(inst);
  PacketMessage post = MakeMessage(9, 0, std::string("Title\0body", 10), 0, 7, 9);
  post.header.timestamp = 0;  // passes the sub list check
  WriteLocalNet(inst, BuildPacket({Refused(1), post, Refused(2)}));
  RunMailsort(inst);
  bool well_formed = false;
  std::vector<PacketMessage> on_disk = LocalMessages(inst, &well_formed);
  ASSERT_EQ(on_disk.size(), 3u);
  EXPECT_TRUE(well_formed);
  EXPECT_EQ(on_disk[0].header.main_type, 0xFFFF);
  EXPECT_EQ(on_disk[1].header.main_type, 9);
  EXPECT_EQ(on_disk[1].body, post.body);
  EXPECT_EQ(on_disk[2].header.main_type, 0xFFFF);

  // The second run logs the kept lines again but not the refusals of 1 and 2, because those are
  // already marked. LOCAL.NET still exists afterwards.
  RunMailsort(inst);
  const std::vector<std::string> kept = KeptLines();
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{RefusedLine(1), kept[0], RefusedLine(2),
                                                     kept[1], kept[0], kept[1]}))
      << "the refused messages are not dispatched again";
  EXPECT_TRUE(PathExists(LocalNetPath(inst)));
}

TEST(FrameE2eTest, NetworkArgumentChoosesThePacket) {
  // In these cases ".1" chooses network 1, ".x" falls back to 0, and ".1" followed by ".0" chooses
  // 0. The other network's packet stays on disk.
  struct Case {
    std::vector<std::string> args;
    int network;  // whose LOCAL.NET is processed
  } cases[] = {{{".1"}, 1}, {{".x"}, 0}, {{".1", ".0"}, 0}};
  for (const Case& c : cases) {
    Installation inst(2);
    WriteLocalNet(inst, BuildPacket({Refused(1)}), 0);
    WriteLocalNet(inst, BuildPacket({Refused(2)}), 1);
    const ProgramResult result = RunMailsort(inst, {}, c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(PathExists(LocalNetPath(inst, c.network))) << c.args[0];
    EXPECT_TRUE(PathExists(LocalNetPath(inst, 1 - c.network))) << c.args[0];
    // Network 0 holds Refused(1) and network 1 holds Refused(2), so the single log line shows
    // which packet was processed.
    EXPECT_EQ(LogBody(inst), std::vector<std::string>{RefusedLine(
                                 static_cast<uint16_t>(c.network + 1))});
  }
}

// Without STATUS.DAT the run ends with status 2, prints the missing path in two forms, and leaves
// LOCAL.NET in place.
TEST(FrameE2eTest, MissingStatusRecordStopsWithItsText) {
  Installation inst;
  PlatformDelete(inst.data_dir + "STATUS.DAT");
  WriteLocalNet(inst, BuildPacket({Refused(1)}));
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "\n\nnet35: \n" + inst.data_dir + "STATUS.DAT NOT FOUND.\n" +
                               "mailsort: " + inst.data_dir + "STATUS.DAT not found\n");
  EXPECT_TRUE(PathExists(LocalNetPath(inst)));
}

// The two spaces in "prep  two" yield an empty argument, and the blank lines run nothing. Each
// command that does run gets the network argument ".0" appended.
TEST(FrameE2eTest, PreprocessorsRunFirstWithExactCommandLines) {
  Installation inst;
  InstallProgram("record_args", inst.NetDir(0) + "prep");
  WriteWholeFile(inst.NetDir(0) + "EPREPROC.NET", "prep  two\r\n\r\n\nprep\n");
  const ProgramResult result = RunMailsort(inst, {}, {".0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(RecordedLines(inst), (std::vector<std::string>{"[prep][][two][.0]", "[prep][.0]"}));
}

// Each network's spool of instance 1 is renamed. In network 1, where P1-2-0.NET already exists,
// the spool ends up as P1-2-1.NET. The spool of instance 2 is left untouched.
TEST(FrameE2eTest, SpoolPacketsOfEveryNetworkGetTheirNames) {
  Installation inst(2);
  for (int n = 0; n < 2; ++n) WriteWholeFile(SpoolPacketName(inst.NetDir(n), 1), "spool");
  WriteWholeFile(inst.NetDir(1) + "P1-2-0.NET", "taken");
  WriteWholeFile(SpoolPacketName(inst.NetDir(0), 2), "another instance");
  RunMailsort(inst);
  EXPECT_EQ(testing_support::ReadWholeFile(inst.NetDir(0) + "P1-2-0.NET"), "spool");
  EXPECT_EQ(testing_support::ReadWholeFile(inst.NetDir(1) + "P1-2-1.NET"), "spool");
  EXPECT_TRUE(PathExists(SpoolPacketName(inst.NetDir(0), 2))) << "other instances' spools stay";
}

}  // namespace
}  // namespace mailsort_e2e
