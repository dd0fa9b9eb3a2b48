/*
 * Tests LOCAL.BAD through real repairs: each Repair call writes a packet, runs RepairPacketAt with
 * mailsort's hooks on one handle, and the records are parsed back with ParseSkippedCopies. Each
 * record is tied to its repair: its offset, a time taken during the test, and exactly the bytes
 * the filler covers. Further cases cover appending, repairs that go on without a copy, a repair
 * given up before any copy, and the parser's stop at a broken record.
 */
#include "mailsort/skipped_copy.h"

#include "common/file_routines.h"
#include "common/packet_bytes.h"
#include "common/platform_clock.h"
#include "mailsort/frame_test_support.h"
#include "mailsort/repair_reporter.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class SkippedCopyTest : public FrameTest {
 protected:
  // Writes bytes as LOCAL.NET, repairs at offset, returns the file after.
  std::string Repair(const std::string& bytes, uint32_t offset, bool* ok = nullptr) {
    const std::string path = dir_ + "LOCAL.NET";
    WriteWholeFile(path, bytes);
    const int handle = ShareOpen(path);
    HandlePacket packet(handle);
    const bool repaired =
        RepairPacketAt(&packet, offset, MailsortRepairHooks(handle)) == RepairStage::kRepaired;
    if (ok != nullptr) *ok = repaired;
    CloseFile(handle);
    return ReadWholeFile(path);
  }
  std::vector<SkippedRecord> Records(bool* complete = nullptr) {
    return ParseSkippedCopies(ReadWholeFile(dir_ + kSkippedCopyName), complete);
  }
};

TEST_F(SkippedCopyTest, EveryOutcomeKeepsExactlyTheCoveredBytes) {
  const std::string intact = BuildPacket({MakeMessage(2, 0, "intact after the damage")});
  const std::string head = BuildPacket({MakeMessage(2, 0, "before")});
  const std::string damaged = BuildPacket({MakeMessage(2, 0, "lost")});
  std::string noise;
  // Every noise byte has the top bit set; for i = 3 it is 0x80 | (111 % 128) = 0xEF.
  for (int i = 0; i < 300; ++i) noise += static_cast<char>(0x80 | (i * 37 % 128));
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t at;
  } cases[] = {
      {"found", head + damaged + noise.substr(0, 100) + intact, static_cast<uint32_t>(head.size())},
      {"skipped last", damaged + noise, 0},
      {"fewer than 25 bytes", damaged + noise.substr(0, 10), 0},
      {"longer than the window", damaged + std::string(kRecoveryWindow + 10, '\xFF') + intact, 0},
      {"header cut short at the end", head + damaged.substr(0, 9), static_cast<uint32_t>(head.size())},
  };
  for (const Case& c : cases) {
    // LOCAL.BAD is removed first, so each case must leave exactly one record.
    PlatformDelete(dir_ + kSkippedCopyName);
    const int64_t before = NowSeconds();
    bool ok = false;
    const std::string after = Repair(c.bytes, c.at, &ok);
    ASSERT_TRUE(ok) << c.name;
    bool well_formed = false;
    const auto messages = ParsePacket(after.substr(c.at), &well_formed);
    ASSERT_FALSE(messages.empty()) << c.name;
    // The covered span is read from the repaired packet: the 24-byte header at c.at plus the
    // length written into it, capped at the bytes left after c.at.
    const uint32_t covered =
        std::min<uint32_t>(24 + messages[0].header.length, c.bytes.size() - c.at);
    bool complete = false;
    const auto records = Records(&complete);
    EXPECT_TRUE(complete) << c.name;
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].offset, c.at) << c.name;
    // The stored time must lie between the clock readings taken before and after the repair.
    EXPECT_GE(records[0].time, before) << c.name;
    EXPECT_LE(records[0].time, NowSeconds()) << c.name;
    // The record holds the replaced header from the report followed by the bytes read back from
    // the packet, which together must equal the original bytes from c.at.
    EXPECT_EQ(records[0].bytes, c.bytes.substr(c.at, covered)) << c.name;
    // What stays behind the filler in the packet is the copy after the
    // replaced header.
    EXPECT_EQ(after.substr(c.at + 24, covered > 24 ? covered - 24 : 0),
              records[0].bytes.substr(std::min<size_t>(24, records[0].bytes.size())))
        << c.name;
  }
}

TEST_F(SkippedCopyTest, RepairsAppendOneRecordEachInOrder) {
  const std::string first = BuildPacket({MakeMessage(2, 0, "a")}) + std::string(40, '\xEE');
  const std::string second = BuildPacket({MakeMessage(2, 0, "b")}) + std::string(7, '\xDD');
  Repair(first, 0);
  Repair(second, 0);
  bool complete = false;
  const auto records = Records(&complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 2u);
  // Each packet is repaired from offset 0 and its filler runs to the end, so each record holds the
  // whole input, and the second follows the first rather than replacing it.
  EXPECT_EQ(records[0].bytes, first);
  EXPECT_EQ(records[1].bytes, second);
}

TEST_F(SkippedCopyTest, RepairGoesOnWhenNoCopyCanBeKept) {
  const std::string bytes = BuildPacket({MakeMessage(2, 0, "x")}) + std::string(50, '\xFF');
  const std::string expected_log = "! Recovered local net packet by skipping last 51 bytes.\r\n";
  // LOCAL.BAD is a directory here, so it cannot be opened for writing.
  ASSERT_TRUE(PlatformMakeDirectory(dir_ + kSkippedCopyName));
  bool ok = false;
  const std::string after = Repair(bytes, 0, &ok);
  // A failed copy does not change the repair's stage, so the repair still counts as made and its
  // log line is written.
  EXPECT_TRUE(ok);
  // The filler's length matches the 51 bytes the log line reports as skipped.
  EXPECT_EQ(ParsePacket(after)[0].header.length, 51u);
  EXPECT_EQ(Log(), expected_log);
  PlatformRemoveTree(dir_ + kSkippedCopyName);
  PlatformDelete(dir_ + "NETDAT0.LOG");

  // No network directory in the run: nothing is written anywhere.
  CurrentRun().network_directory.clear();
  const std::string again = Repair(bytes, 0, &ok);
  EXPECT_TRUE(ok);
  // Between the two repairs only the four bytes at offset 14 may differ, so they are taken from
  // the new result; every other byte must match.
  EXPECT_EQ(again, after.substr(0, 14) + again.substr(14, 4) + after.substr(18));
  EXPECT_FALSE(testing_support::PathExists(dir_ + kSkippedCopyName));
  EXPECT_EQ(Log(), expected_log);
}

TEST_F(SkippedCopyTest, NoRecordWhenTheRepairIsGivenUp) {
  SetBufferLimitForTesting(1000);
  // The scan window is refused, so no kRepaired report comes and CopySkippedBytes is never called.
  Repair(BuildPacket({MakeMessage(2, 0, "")}) + std::string(5000, '\xFF'), 0);
  EXPECT_FALSE(testing_support::PathExists(dir_ + kSkippedCopyName));
}

TEST(ParseSkippedCopiesTest, StopsAtARecordCutShortOrWithoutMarker) {
  // One record is 19 bytes: "SKIP", then offset 5, time 16 and byte count 3 as little-endian
  // 32-bit values, then "abc".
  const std::string record = std::string("SKIP") + std::string("\x05\0\0\0", 4) +
                             std::string("\x10\0\0\0", 4) + std::string("\x03\0\0\0", 4) + "abc";
  bool complete = false;
  auto records = ParseSkippedCopies(record + record, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].offset, 5u);
  EXPECT_EQ(records[1].time, 16u);
  EXPECT_EQ(records[1].bytes, "abc");
  // Seventeen bytes cut the second record inside its data, so only the first is returned and the
  // chain is reported incomplete.
  records = ParseSkippedCopies(record + record.substr(0, 17), &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(records.size(), 1u);
  // "JUNK" where the second marker belongs stops the parse after the first record.
  records = ParseSkippedCopies(record + "JUNK" + record.substr(4), &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(records.size(), 1u);
  // An empty file is a complete chain with no records.
  EXPECT_TRUE(ParseSkippedCopies("", &complete).empty());
  EXPECT_TRUE(complete);
}

}  // namespace
