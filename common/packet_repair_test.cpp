#include "common/packet_repair.h"

#include <gtest/gtest.h>

#include "common/repair_texts.h"
#include "common/testing/installation.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::ParsePacket;

// A packet in memory whose first failing_writes writes fail (-1: every one).
class FailingPacket final : public PacketBytes {
 public:
  FailingPacket(std::string* bytes, int failing_writes)
      : memory_(bytes), failing_(failing_writes) {}
  uint64_t Length() override { return memory_.Length(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return memory_.ReadAt(offset, buffer, count);
  }
  bool WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    ++writes;
    if (failing_ < 0 || writes <= failing_) return false;
    return memory_.WriteAt(offset, buffer, count);
  }
  int writes = 0;

 private:
  MemoryPacket memory_;
  int failing_;
};

// Every report of the repairs, in order.
struct Recorder {
  std::vector<RepairReport> reports;
  RepairHooks Hooks() {
    RepairHooks hooks;
    hooks.report = [this](const RepairReport& r) { reports.push_back(r); };
    return hooks;
  }
  std::vector<RepairStage> Stages() const {
    std::vector<RepairStage> stages;
    for (const RepairReport& r : reports) stages.push_back(r.stage);
    return stages;
  }
};

// Repairs a copy of bytes at offset; returns the copy afterwards.
std::string Repair(const std::string& bytes, uint64_t offset, Recorder* recorder) {
  std::string copy = bytes;
  MemoryPacket packet(&copy);
  EXPECT_EQ(RepairPacketAt(&packet, offset, recorder->Hooks()), RepairStage::kRepaired);
  return copy;
}

TEST(RepairPacketAtTest, OutcomesOfTheScan) {
  const std::string intact = BuildPacket({MakeMessage(2, 0, "intact after the damage")});
  const std::string first = BuildPacket({MakeMessage(2, 0, "")});
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t skipped;
    const char* log;
  } cases[] = {
      {"100 bytes then an intact message", first + std::string(100, '\xFF') + intact, 100,
       "! Recovered local net packet by skipping 100 bytes.\r\n"},
      {"nothing plausible follows", first + std::string(300, '\xFF'), 300,
       "! Recovered local net packet by skipping last 300 bytes.\r\n"},
      {"fewer than 25 bytes: no scan", first + std::string(10, '\0'), 10,
       "! Recovered local net packet by skipping last 10 bytes.\r\n"},
      {"damage longer than the window", first + std::string(kRecoveryWindow + 10, '\xFF') + intact,
       static_cast<uint32_t>(kRecoveryWindow + 10 + intact.size()),
       "! Recovered local net packet by skipping last 49209 bytes.\r\n"},
      // A header whose message would run past the end is not taken; nothing
      // else is found.
      {"found message runs past the end",
       first + std::string(50, '\xFF') + intact.substr(0, intact.size() - 1),
       static_cast<uint32_t>(50 + intact.size() - 1),
       "! Recovered local net packet by skipping last 96 bytes.\r\n"},
      // Zero bytes just before the intact header, read together with that
      // header's first fields, make a plausible header whose message ends
      // inside the intact one: it is passed over.
      {"false header before the intact one",
       first + std::string(100, '\xFF') + std::string(8, '\0') + intact, 108,
       "! Recovered local net packet by skipping 108 bytes.\r\n"},
      // Body text ending right before the next header, read with the first
      // fields of that header, passes the test too (this system's number,
      // 1 here, reads as a main type).
      {"false header of body text and the next header",
       first + "the rest of a body whose header was lost, 50 bytes" + intact, 50,
       "! Recovered local net packet by skipping 50 bytes.\r\n"},
      // Zero bytes before a real message from system 20 with a 32-byte body
      // read as a header whose message (24 + 2 x 20 bytes) steps exactly over
      // the real one onto the intact message: the chain holds past it, but
      // it covers the real message, so the scan goes on to that one.
      {"false header that steps over a real message",
       first + std::string(30, '\xFF') + std::string(8, '\0') +
           BuildPacket({MakeMessage(2, 0, std::string(32, 'r'), 1, 20, 1)}) + intact,
       38, "! Recovered local net packet by skipping 38 bytes.\r\n"},
      // A plausible header whose message ends where no plausible header
      // stands is passed over even when a later one is not found.
      {"chain broken past every candidate",
       first + std::string(60, '\xFF') + BuildPacket({MakeMessage(2, 0, "abc")}) +
           std::string(30, '\xFF'),
       static_cast<uint32_t>(60 + 24 + 3 + 30),
       "! Recovered local net packet by skipping last 117 bytes.\r\n"},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    const std::string after = Repair(c.bytes, 0, &recorder);
    EXPECT_EQ(after.size(), c.bytes.size()) << c.name;
    EXPECT_EQ(after.substr(24), c.bytes.substr(24)) << c.name << ": only the header changes";
    bool well_formed = false;
    const auto messages = ParsePacket(after, &well_formed);
    EXPECT_TRUE(well_formed) << c.name;
    ASSERT_FALSE(messages.empty());
    const NetMessageHeader& filler = messages[0].header;
    EXPECT_EQ(filler.main_type, 0xFFFF);
    EXPECT_EQ(filler.length, c.skipped) << c.name;
    EXPECT_EQ(filler.to_system + filler.to_user + filler.from_system + filler.from_user, 4);
    EXPECT_EQ(filler.minor_type + filler.list_count + filler.method, 0);

    ASSERT_EQ(recorder.Stages(),
              (std::vector<RepairStage>{RepairStage::kAttempting, RepairStage::kRepaired}))
        << c.name;
    const RepairReport& made = recorder.reports[1];
    EXPECT_EQ(made.offset, 0u) << c.name;
    EXPECT_EQ(made.scan_start, 24u) << c.name;
    EXPECT_EQ(made.skipped, c.skipped) << c.name;
    EXPECT_EQ(made.covered, 24u + c.skipped) << c.name;
    EXPECT_EQ(made.replaced, c.bytes.substr(0, 24)) << c.name;
    EXPECT_EQ(RepairLogLine(made), c.log) << c.name;
    EXPECT_EQ(RepairAttemptText(recorder.reports[0]), "  Attempting recovery @24...");
    const std::string count = std::to_string(c.skipped);
    EXPECT_EQ(RepairSuccessText(made), made.found ? "  Success (skipped " + count + " bytes)\n"
                                                  : "  Success (skipped last " + count +
                                                        " bytes)\n")
        << c.name;
    EXPECT_EQ(made.found, std::string(c.log).find("last") == std::string::npos) << c.name;
  }
}

TEST(RepairPacketAtTest, LastMessageShortByUpTo24BytesIsSkippedNotFoundAgain) {
  // A plausible header whose message lacks only a few bytes at the end of
  // the packet counts as incomplete, its own 24 header bytes included.
  const std::string last = BuildPacket({MakeMessage(2, 0, std::string(60, 'm'))});
  for (size_t short_by = 1; short_by <= 24; ++short_by) {
    const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(8, '\xFF') +
                              last.substr(0, last.size() - short_by);
    Recorder recorder;
    const std::string after = Repair(bytes, 0, &recorder);
    bool well_formed = false;
    const auto messages = ParsePacket(after, &well_formed);
    ASSERT_EQ(messages.size(), 1u) << short_by;
    EXPECT_TRUE(well_formed) << short_by;
    EXPECT_EQ(messages[0].header.length, bytes.size() - 24) << short_by;
  }
}

TEST(RepairPacketAtTest, RepairInTheMiddleKeepsTheMessagesBefore) {
  const std::string head = BuildPacket({MakeMessage(2, 0, "keep me")});
  const std::string bytes = head + BuildPacket({MakeMessage(2, 0, "x")}) +
                            std::string(30, '\xFF') + BuildPacket({MakeMessage(2, 0, "next")});
  Recorder recorder;
  const std::string after = Repair(bytes, head.size(), &recorder);
  EXPECT_EQ(after.substr(0, head.size()), head);
  const auto messages = ParsePacket(after);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].header.length, 31u);
  EXPECT_EQ(messages[2].body, "next");
  EXPECT_EQ(recorder.reports.back().scan_start, head.size() + 24);
}

TEST(RepairPacketAtTest, HeaderCutShortAtTheEndIsCompletedAndReportedAsItStood) {
  const std::string head = BuildPacket({MakeMessage(2, 0, "keep me")});
  const std::string bytes = head + std::string("\x01\x00\x05", 3);
  Recorder recorder;
  const std::string after = Repair(bytes, head.size(), &recorder);
  ASSERT_EQ(after.size(), head.size() + 24);
  const RepairReport& made = recorder.reports.back();
  EXPECT_FALSE(made.found);
  EXPECT_EQ(made.skipped, 0u);
  EXPECT_EQ(made.covered, 3u);
  EXPECT_EQ(made.replaced, bytes.substr(head.size()));
  bool well_formed = false;
  EXPECT_EQ(ParsePacket(after, &well_formed).size(), 2u);
  EXPECT_TRUE(well_formed);
}

TEST(RepairPacketAtTest, WhatCannotBeDoneChangesNothing) {
  const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(5000, '\xFF');
  struct Case {
    const char* name;
    int failing_writes;       // -1: every write
    uint64_t holdable;        // largest scan buffer allowed
    RepairStage stage;
    int writes;
  } cases[] = {
      {"scan window not held", 0, 1000, RepairStage::kScanNotHeld, 0},
      {"filler keeps failing", -1, kRecoveryWindow + 1, RepairStage::kFillerNotWritten, 2},
  };
  for (const Case& c : cases) {
    std::string copy = bytes;
    FailingPacket packet(&copy, c.failing_writes);
    Recorder recorder;
    RepairHooks hooks = recorder.Hooks();
    hooks.can_hold = [&c](uint64_t n) { return n <= c.holdable; };
    EXPECT_EQ(RepairPacketAt(&packet, 0, hooks), c.stage) << c.name;
    EXPECT_EQ(copy, bytes) << c.name;
    EXPECT_EQ(packet.writes, c.writes) << c.name;
    EXPECT_EQ(recorder.Stages(), (std::vector<RepairStage>{RepairStage::kAttempting, c.stage}))
        << c.name;
  }
}

TEST(RepairPacketAtTest, FillerWriteThatFailsOnceIsTriedAgain) {
  const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(50, '\xFF');
  std::string copy = bytes;
  FailingPacket packet(&copy, 1);
  Recorder recorder;
  EXPECT_EQ(RepairPacketAt(&packet, 0, recorder.Hooks()), RepairStage::kRepaired);
  EXPECT_EQ(packet.writes, 2);
  EXPECT_EQ(ParsePacket(copy)[0].header.length, 50u);
}

TEST(CheckPacketTest, EndsAndVisitsEveryHeaderRead) {
  const std::string a = BuildPacket({MakeMessage(2, 0, "one")});
  const std::string b = BuildPacket({MakeMessage(2, 0, "two")});
  const std::string c = BuildPacket({MakeMessage(2, 0, "three")});
  const std::string damaged = a + b + std::string(40, '\xFF') + c;
  struct Case {
    const char* name;
    int failing_writes;
    uint64_t holdable;
    CheckEnd end;
    // Offsets of the headers visited, in order.
    std::vector<uint64_t> visited;
    std::vector<RepairStage> stages;
  } cases[] = {
      // b's length leads onto the damage: b is replaced by a filler over it
      // and b's offset is walked again, then c.
      {"repaired", 0, kRecoveryWindow + 1, CheckEnd::kExactly,
       {0, 27, 54, 27, 94},
       {RepairStage::kAttempting, RepairStage::kRepaired}},
      {"scan window not held", 0, 10, CheckEnd::kOffTheEnd, {0, 27, 54},
       {RepairStage::kAttempting, RepairStage::kScanNotHeld}},
      // The walk stops at once rather than meet the same damage again.
      {"filler not written", -1, kRecoveryWindow + 1, CheckEnd::kFillerNotWritten, {0, 27, 54},
       {RepairStage::kAttempting, RepairStage::kFillerNotWritten}},
  };
  for (const Case& k : cases) {
    std::string copy = damaged;
    FailingPacket packet(&copy, k.failing_writes);
    Recorder recorder;
    RepairHooks hooks = recorder.Hooks();
    hooks.can_hold = [&k](uint64_t n) { return n <= k.holdable; };
    std::vector<uint64_t> visited;
    const PacketCheck check =
        CheckPacket(&packet, hooks, [&](const PacketStep& s) { visited.push_back(s.offset); });
    EXPECT_EQ(check.end, k.end) << k.name;
    EXPECT_EQ(visited, k.visited) << k.name;
    EXPECT_EQ(check.header_reads, k.visited.size()) << k.name;
    EXPECT_EQ(recorder.Stages(), k.stages) << k.name;
    if (k.end != CheckEnd::kExactly) {
      EXPECT_EQ(copy, damaged) << k.name;
    }
  }
}

TEST(CheckPacketTest, SoundPacketIsNotTouched) {
  const std::string bytes =
      BuildPacket({MakeMessage(2, 0, "one"), MakeMessage(0xFFFF, 0, std::string(40000, 'p'))});
  std::string copy = bytes;
  MemoryPacket packet(&copy);
  Recorder recorder;
  const PacketCheck check = CheckPacket(&packet, recorder.Hooks());
  EXPECT_EQ(check.end, CheckEnd::kExactly);
  EXPECT_EQ(check.header_reads, 2u);
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_EQ(copy, bytes);
}

}  // namespace
