#include "mailsort/local_packet.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "common/file_routines.h"
#include "common/testing/fault_door.h"
#include "common/skipped_records.h"
#include "mailsort/frame_test_support.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class LocalPacketTest : public FrameTest {
 protected:
  void Write(const std::string& bytes) { WriteWholeFile(dir_ + "LOCAL.NET", bytes); }
  std::string Bytes() { return ReadWholeFile(dir_ + "LOCAL.NET"); }

  FirstPassResult RunFirstPass(DispatchState* state) {
    const int handle = ShareOpen(dir_ + "LOCAL.NET");
    const FirstPassResult result = FirstPass(handle, state);
    CloseFile(handle);
    return result;
  }
  SecondPassEnd RunSecondPass(DispatchState* state) {
    const int handle = ShareOpen(dir_ + "LOCAL.NET");
    const SecondPassEnd end = SecondPass(handle, state);
    CloseFile(handle);
    return end;
  }
};

PacketMessage Refused(uint16_t id, const std::string& body = "") {
  return MakeMessage(4, 0, body, 1, 2, id);
}

TEST_F(LocalPacketTest, FirstPassCountsUnprocessedMessagesAndReadsOnlyHeaders) {
  PacketMessage marked = Refused(2, "done");
  marked.header.main_type = 0xFFFF;
  PacketMessage listed = Refused(3, "with list");
  listed.header.to_system = 0;
  listed.header.list_count = 3;
  listed.list = {7, 8, 9};
  Write(BuildPacket({Refused(1, "a"), marked, listed}));
  DispatchState state;
  const FirstPassResult result = RunFirstPass(&state);
  EXPECT_TRUE(result.ended_exactly);
  EXPECT_EQ(result.header_reads, 3u);
  EXPECT_EQ(state.messages_total, 2u);
}

TEST_F(LocalPacketTest, SecondHeaderImplausibleReplacesTheFirstMessage) {
  std::string bytes = BuildPacket({Refused(1, "first"), Refused(2, "second")});
  bytes[24 + 5 + 12] = '\x20';  // list_count 0x1020 in the second header
  bytes[24 + 5 + 13] = '\x10';
  Write(bytes);
  DispatchState state;
  EXPECT_TRUE(RunFirstPass(&state).ended_exactly);
  const auto messages = ParsePacket(Bytes());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.main_type, 0xFFFF);
  EXPECT_EQ(messages[0].header.length, bytes.size() - 24);
  EXPECT_EQ(Log(), "! Recovered local net packet by skipping last 35 bytes.\r\n");
}

TEST_F(LocalPacketTest, EveryCutOfTheLastMessageEndsInAValidChain) {
  // Cut the packet at every length inside its last message (header and
  // body): the first pass always ends, exactly at the end of the file, and
  // the messages before the cut stay intact.
  const std::string head = BuildPacket({Refused(1, "one"), Refused(2, "two")});
  const std::string last = BuildPacket({Refused(3, std::string(40, 'q'))});
  for (size_t keep = 1; keep < last.size(); ++keep) {
    Write(head + last.substr(0, keep));
    DispatchState state;
    EXPECT_TRUE(RunFirstPass(&state).ended_exactly) << keep;
    const std::string after = Bytes();
    EXPECT_EQ(after.substr(0, head.size()), head) << keep;
    bool well_formed = false;
    const auto messages = ParsePacket(after, &well_formed);
    EXPECT_TRUE(well_formed) << keep;
    ASSERT_EQ(messages.size(), 3u) << keep;
    EXPECT_EQ(messages[2].header.main_type, 0xFFFF) << keep;
    LogClose();
  }
}

TEST_F(LocalPacketTest, RandomDamageAlwaysEndsInAValidChain) {
  // Packets of random messages with random bytes overwritten, inserted or
  // cut away: the first pass must end, leave a chain that walks exactly to
  // the end of the file, and keep every message that lies wholly before the
  // first damaged byte; the second pass then ends as well.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 300; ++round) {
    std::vector<PacketMessage> messages;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
      PacketMessage m = Refused(static_cast<uint16_t>(i + 1), std::string(rng() % 300, 'b'));
      if (rng() % 4 == 0) {
        m.header.to_system = 0;
        m.header.list_count = static_cast<uint16_t>(rng() % 4);
        m.list.assign(m.header.list_count, 9);
      }
      messages.push_back(m);
    }
    const std::string intact = BuildPacket(messages);
    std::string damaged = intact;
    const size_t at = rng() % intact.size();
    switch (rng() % 3) {
      case 0:
        for (size_t i = at; i < std::min(intact.size(), at + 1 + rng() % 40); ++i) {
          damaged[i] = static_cast<char>(rng());
        }
        break;
      case 1:
        damaged.insert(at, std::string(1 + rng() % 60, static_cast<char>(rng())));
        break;
      default:
        damaged.resize(at);
        break;
    }
    Write(damaged);
    DispatchState state;
    RunFirstPass(&state);
    const std::string after = Bytes();
    bool well_formed = false;
    const auto walked = ParsePacket(after, &well_formed);
    ASSERT_TRUE(well_formed) << "round " << round;
    size_t end = 0;
    for (const PacketMessage& m : messages) {
      const size_t span = 24 + 2 * m.list.size() + m.body.size();
      if (end + span + 24 > at) break;  // the next header may be the repair's
      end += span;
    }
    EXPECT_EQ(after.substr(0, end), intact.substr(0, end)) << "round " << round;
    RunSecondPass(&state);
    LogClose();
  }
}

TEST_F(LocalPacketTest, FailedRepairPrintsErrorAndSecondPassWalksThePacketAsItStands) {
  SetBufferLimitForTesting(100);
  std::string bytes = BuildPacket({Refused(1, "one")}) +
                      BuildPacket({MakeMessage(2, 0, std::string(200, 'z'))});
  bytes[27 + 18] = '\x00';  // length 0x00010000 in the second header
  bytes[27 + 19] = '\x00';
  bytes[27 + 20] = '\x01';
  Write(bytes);
  DispatchState state;
  EXPECT_FALSE(RunFirstPass(&state).ended_exactly);
  EXPECT_EQ(Bytes(), bytes) << "nothing repaired";
  EXPECT_EQ(RunSecondPass(&state), SecondPassEnd::kSomeKept);
  EXPECT_EQ(Log(),
            "4 Unknown message type 4/0 to #1 from #1 @2\r\n"
            "8 Out of memory for type 2/0 from #1 @2\r\n");
  const auto messages = ParsePacket(Bytes());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].header.main_type, 0xFFFF);
  EXPECT_EQ(Bytes().substr(27 + 8, 2), std::string("\x02\x00", 2)) << "left unmarked";
}

TEST_F(LocalPacketTest, FillerThatCannotBeWrittenStopsThePassAndChangesNothing) {
  const std::string bytes = BuildPacket({Refused(1, "one"), Refused(2, "two")}) +
                            std::string(40, '\xFF') + BuildPacket({Refused(3, "three")});
  const std::string line = "! " + dir_ +
                           "LOCAL.NET cannot be repaired: the filler header at offset 27 "
                           "cannot be written; LOCAL.NET left for the next run";
  struct Case {
    const char* name;
    bool persistent;  // else the filler's first write alone fails
    bool written;
  } cases[] = {{"fails once: tried again", false, true}, {"keeps failing", true, false}};
  for (const Case& c : cases) {
    Write(bytes);
    PlatformDelete(dir_ + "LOCAL.BAD");
    std::string console;
    SetConsoleCapture(&console);
    testing_support::FaultPlan plan;
    plan.kind = testing_support::FaultKind::kWrite;
    plan.nth = 1;  // the filler is the pass's first write
    plan.error = EIO;
    plan.persistent = c.persistent;
    testing_support::FaultDoor faults(&SystemDoor());
    FirstPassResult result;
    {
      testing_support::DoorInUse in_use(&faults);
      faults.SetPlan(plan);
      DispatchState state;
      result = RunFirstPass(&state);
    }
    SetConsoleCapture(nullptr);
    EXPECT_EQ(result.filler_not_written, !c.written) << c.name;
    EXPECT_EQ(result.ended_exactly, c.written) << c.name;
    EXPECT_EQ(console.find("Error."), std::string::npos) << c.name;
    if (c.written) {
      EXPECT_EQ(console, "  Attempting recovery @51...  Success (skipped 43 bytes)\n") << c.name;
      EXPECT_EQ(ParsePacket(Bytes()).size(), 3u) << c.name;
      EXPECT_EQ(ParseSkippedCopies(ReadWholeFile(dir_ + "LOCAL.BAD")).size(), 1u) << c.name;
      continue;
    }
    EXPECT_EQ(console, "  Attempting recovery @51...\n" + line + "\n") << c.name;
    EXPECT_EQ(Bytes(), bytes) << c.name;
    EXPECT_FALSE(testing_support::PathExists(dir_ + "LOCAL.BAD")) << c.name;
    EXPECT_EQ(result.header_reads, 3u) << c.name << ": the walk stops at the damage";
  }
}

TEST_F(LocalPacketTest, SecondPassMarksHandledMessagesAndKeepsOthers) {
  // A sub list that cannot be stored now (a directory stands in the way of
  // SUBS.LST) is left unmarked.
  PlatformMakeDirectory(dir_ + "SUBS.LST");
  PacketMessage post_later = MakeMessage(9, 0, "list", 0, 7, 9);
  post_later.header.timestamp = 0;  // passes the sub list check
  Write(BuildPacket({Refused(1, "a"), post_later, Refused(2)}));
  DispatchState state;
  RunFirstPass(&state);
  EXPECT_EQ(RunSecondPass(&state), SecondPassEnd::kSomeKept);
  EXPECT_EQ(state.messages_done, 3u);
  const auto messages = ParsePacket(Bytes());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].header.main_type, 0xFFFF);
  EXPECT_EQ(messages[1].header.main_type, 9);
  EXPECT_EQ(messages[2].header.main_type, 0xFFFF);
  // Everything but main_type is written back as read.
  EXPECT_EQ(messages[0].header.from_user, 1);
  EXPECT_EQ(messages[0].body, "a");

  DispatchState again;
  RunFirstPass(&again);
  EXPECT_EQ(again.messages_total, 1u);
}

TEST_F(LocalPacketTest, AllMarkedAfterSecondPassWhenEveryMessageIsActedOn) {
  Write(BuildPacket({Refused(1, "a"), Refused(2)}));
  DispatchState state;
  RunFirstPass(&state);
  EXPECT_EQ(RunSecondPass(&state), SecondPassEnd::kAllMarked);
  for (const auto& m : ParsePacket(Bytes())) EXPECT_EQ(m.header.main_type, 0xFFFF);
}

}  // namespace
