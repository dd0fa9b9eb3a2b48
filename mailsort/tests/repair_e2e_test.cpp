// End-to-end runs of mailsort on damaged packets: the first pass repairs
// them in place and the second pass dispatches what is intact.
#include <gtest/gtest.h>

#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

PacketMessage Refused(uint16_t id, const std::string& body = "") {
  return MakeMessage(4, 0, body, 1, 2, id);
}

std::string RefusedLine(uint16_t id) {
  return "4 Unknown message type 4/0 to #1 from #" + std::to_string(id) + " @2";
}

// A subscription request (main type 16), which the run leaves unmarked
// while such requests wait for their handler, so that LOCAL.NET stays to be
// looked at.
PacketMessage Kept() { return KeptSubList(); }

TEST(RepairE2eTest, PacketCutInItsLastMessageLosesOnlyThatMessage) {
  Installation inst;
  BlockSubLists(inst);
  const std::string intact = BuildPacket({Kept(), Refused(1, "first"), Refused(2, "second")});
  const std::string cut = BuildPacket({Refused(3, std::string(200, 'z'))});
  const std::string packet = intact + cut.substr(0, cut.size() - 50);
  WriteLocalNet(inst, packet);
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 1) << "the kept message waits for the next run";

  const long skipped = static_cast<long>(cut.size() - 50 - 24);
  const std::string console = VisibleConsole(result.output);
  EXPECT_NE(console.find("  Attempting recovery @" + std::to_string(intact.size() + 24) +
                         "...  Success (skipped last " + std::to_string(skipped) +
                         " bytes)\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("Error."), std::string::npos);
  EXPECT_EQ(LogBody(inst),
            (std::vector<std::string>{"! Recovered local net packet by skipping last " +
                                          std::to_string(skipped) + " bytes.",
                                      KeptLines()[0], RefusedLine(1), RefusedLine(2),
                                      KeptLines()[1]}));
  bool well_formed = false;
  const std::vector<PacketMessage> on_disk = LocalMessages(inst, &well_formed);
  EXPECT_TRUE(well_formed) << "the second pass ends exactly at the end of the file";
  ASSERT_EQ(on_disk.size(), 4u);
  EXPECT_EQ(on_disk[2].header.main_type, 0xFFFF);
  EXPECT_EQ(on_disk[2].body, "second") << "the message before the cut stays intact";
  EXPECT_EQ(on_disk[3].header.main_type, 0xFFFF);
  EXPECT_EQ(on_disk[3].header.from_system, 1) << "filler header";
  EXPECT_EQ(on_disk[3].header.length, static_cast<uint32_t>(skipped));
}

TEST(RepairE2eTest, DamageBetweenTwoMessagesBecomesAFillerOverTheMessageBefore) {
  struct Case {
    std::string body_before;  // the message before the damage is lost with it
  } cases[] = {{""}, {"lost with the damage"}};
  for (const Case& c : cases) {
    Installation inst;
    BlockSubLists(inst);
  BlockSubLists(inst);
    const std::string head = BuildPacket({Kept(), Refused(1, c.body_before)});
    const std::string damage(100, '\xFF');
    WriteLocalNet(inst, head + damage + BuildPacket({Refused(2, "after"), Refused(3)}));
    const ProgramResult result = RunMailsort(inst);

    const size_t before = BuildPacket({Kept()}).size();
    const long skipped = static_cast<long>(c.body_before.size() + 100);
    EXPECT_NE(VisibleConsole(result.output)
                  .find("  Attempting recovery @" + std::to_string(before + 24) +
                        "...  Success (skipped " + std::to_string(skipped) + " bytes)\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                                 "! Recovered local net packet by skipping " +
                                     std::to_string(skipped) + " bytes.",
                                 KeptLines()[0], RefusedLine(2), RefusedLine(3),
                                 KeptLines()[1]}));
    bool well_formed = false;
    const std::vector<PacketMessage> on_disk = LocalMessages(inst, &well_formed);
    EXPECT_TRUE(well_formed);
    ASSERT_EQ(on_disk.size(), 4u);
    EXPECT_EQ(on_disk[1].header.length, static_cast<uint32_t>(skipped));
    EXPECT_EQ(on_disk[1].body, c.body_before + damage);
    EXPECT_EQ(on_disk[2].body, "after");
  }
}

TEST(RepairE2eTest, ImplausibleFirstHeaderIsRepairedAtTheStart) {
  Installation inst;
  BlockSubLists(inst);
  std::string packet = BuildPacket({Refused(1, "x"), Refused(2, "y")});
  packet[8] = 0;  // main_type 0 of the first header: implausible
  packet[9] = 0;
  WriteLocalNet(inst, packet);
  const ProgramResult result = RunMailsort(inst);
  EXPECT_NE(result.output.find("  Attempting recovery @24...  Success (skipped 1 bytes)\n"),
            std::string::npos);
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "! Recovered local net packet by skipping 1 bytes.",
                               RefusedLine(2)}));
}

TEST(RepairE2eTest, WhatTheRepairSkipsIsKeptInLocalBad) {
  Installation inst;
  BlockSubLists(inst);
  const std::string head = BuildPacket({Kept()});
  const std::string lost = BuildPacket({Refused(5, "lost with the damage")});
  const std::string damage(77, '\xF0');
  const std::string tail = BuildPacket({Refused(6, "after")});
  const std::string packet = head + lost + damage + tail;
  WriteLocalNet(inst, packet);
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 1) << "the kept message waits for the next run";
  EXPECT_NE(VisibleConsole(result.output)
                .find("  Attempting recovery @" + std::to_string(head.size() + 24) +
                      "...  Success (skipped 97 bytes)\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "! Recovered local net packet by skipping 97 bytes.",
                               KeptLines()[0], RefusedLine(6), KeptLines()[1]}));
  const std::string copy = testing_support::ReadWholeFile(inst.NetDir(0) + "LOCAL.BAD");
  ASSERT_EQ(copy.size(), 16u + lost.size() + damage.size());
  EXPECT_EQ(copy.substr(0, 4), "SKIP");
  EXPECT_EQ(copy.substr(4, 4), std::string("\x1C\0\0\0", 4)) << "offset of the replaced header";
  EXPECT_EQ(copy.substr(12, 4), std::string("\x79\0\0\0", 4)) << "24 + 97 bytes follow";
  EXPECT_EQ(copy.substr(16), lost + damage) << "byte for byte what the filler covers";
}

// Two damaged stretches with an intact message between them: each is
// repaired on its own and the message between them is dispatched. Each
// damaged stretch follows a header whose message would end inside it; the
// filler over that header steps over the damage to the next real header.
TEST(RepairE2eTest, AnIntactMessageBetweenTwoDamagedStretchesIsKept) {
  Installation inst;
  auto message = [](uint16_t type, size_t body) {
    return BuildPacket({MakeMessage(type, 0, std::string(body, 'b'), 1, 2, type)});
  };
  const std::string damage(100, '\xF0');
  // A header that claims 60 body bytes; the damage stands where they belong.
  auto damaged = [&](uint16_t type) { return message(type, 60).substr(0, 24) + damage; };
  const std::string packet =
      message(40, 10) + damaged(41) + message(42, 10) + damaged(43) + message(44, 10);
  WriteLocalNet(inst, packet);
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string console = VisibleConsole(result.output);
  for (const char* repair : {"  Attempting recovery @58...  Success (skipped 100 bytes)\n",
                             "  Attempting recovery @216...  Success (skipped 100 bytes)\n"}) {
    EXPECT_NE(console.find(repair), std::string::npos) << console;
  }
  auto refused = [](uint16_t type) {
    return "4 Unknown message type " + std::to_string(type) + "/0 to #1 from #" +
           std::to_string(type) + " @2";
  };
  EXPECT_EQ(LogBody(inst), (std::vector<std::string>{
                               "! Recovered local net packet by skipping 100 bytes.",
                               "! Recovered local net packet by skipping 100 bytes.",
                               refused(40), refused(42), refused(44)}));
}

}  // namespace
}  // namespace mailsort_e2e
