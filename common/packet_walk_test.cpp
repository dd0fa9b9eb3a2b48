/*
 * Tests the header plausibility rules from a table, the flags that WalkPacket reports for sound,
 * cut and garbled packets, and how ReadStep fills a header that is cut short. It also checks that
 * a MemoryPacket and a HandlePacket over the same bytes give the same lengths, reads and write
 * results, since a repair tried in memory must predict the file.
 */
#include "common/packet_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;

TEST(IsHeaderValidTest, Table) {
  struct Case {
    uint16_t to_system, to_user, from_system, from_user, main_type, list_count;
    uint32_t length;
    bool valid;
  } cases[] = {
      {1, 1, 2, 1, 2, 0, 100, true},
      {1, 1, 2, 1, 0, 0, 100, false},           // main_type 0
      {1, 1, 2, 1, 65, 0, 100, false},          // main_type 65
      {1, 1, 2, 1, 64, 4096, 32767, true},      // the bounds themselves
      {1, 1, 2, 1, 2, 4097, 0, false},          // list_count 4097
      {1, 1, 2, 1, 2, 0, 32768, false},         // length past the bound
      {1, 1, 2, 1, 0xFFFF, 0, 100000, true},    // processed: any length
      {1, 1, 2, 1, 0xFFFF, 4097, 0, false},     // but the list bound holds
      {0, 40000, 0, 40000, 2, 0, 10, true},     // written locally: no user tests
      {0, 0, 0, 0, 2, 0, 40000, false},         // the length bound still holds
      {5, 1, 2, 40000, 2, 0, 10, false},        // from_user 40000
      {5, 32768, 2, 1, 2, 0, 10, false},        // to_user 32768
      {5, 1, 0, 1, 2, 0, 10, false},            // from_system 0
  };
  // Fields the table does not set keep their defaults in NetMessageHeader.
  for (const Case& c : cases) {
    NetMessageHeader h;
    h.to_system = c.to_system;
    h.to_user = c.to_user;
    h.from_system = c.from_system;
    h.from_user = c.from_user;
    h.main_type = c.main_type;
    h.list_count = c.list_count;
    h.length = c.length;
    EXPECT_EQ(IsHeaderValid(h), c.valid) << c.main_type << " " << c.length << " " << c.list_count;
  }
}

// The steps of a walk, as offset and the flags of each.
struct Seen {
  uint64_t offset;
  bool whole, plausible, fits;
  bool operator==(const Seen&) const = default;
};

// bytes is taken by value so the MemoryPacket wraps a copy of its own; each step's IsSoundStep is
// checked against its three flags on the way.
std::vector<Seen> Walk(std::string bytes, bool* exact) {
  MemoryPacket packet(&bytes);
  std::vector<Seen> seen;
  *exact = WalkPacket(&packet, [&](const PacketStep& s) {
    seen.push_back({s.offset, s.whole, s.plausible, s.fits});
    EXPECT_EQ(IsSoundStep(s), s.whole && s.plausible && s.fits);
  });
  return seen;
}

TEST(WalkPacketTest, TruncatedAndGarbledPacketsAreWalkedByTheirLengths) {
  // Each message is its 24-byte header plus its body, with no list: 24 + 5 = 29 and 24 + 7 = 31.
  const std::string one = BuildPacket({MakeMessage(2, 0, "first")});  // 29 bytes
  const std::string two = BuildPacket({MakeMessage(15, 0, "second!")});  // 31 bytes
  std::string huge = two;
  // The four bytes from offset 18 are the length field, so the end becomes 24 + 0xFFFFFFFF in 64
  // bits; it does not wrap to a small offset, the step fails fits, and the walk stops after one
  // step.
  huge.replace(18, 4, "\xFF\xFF\xFF\xFF");  // length 0xFFFFFFFF
  struct Case {
    const char* name;
    std::string bytes;
    bool exact;
    std::vector<Seen> steps;
  } cases[] = {
      {"empty", "", true, {}},
      {"sound", one + two, true, {{0, true, true, true}, {29, true, true, true}}},
      {"cut in the last body", one + two.substr(0, 27), false,
       {{0, true, true, true}, {29, true, true, false}}},
      // The missing bytes read as zeros: a plausible header, but not whole.
      {"cut in the last header", one + two.substr(0, 10), false,
       {{0, true, true, true}, {29, false, true, false}}},
      {"garbage after", one + std::string(30, '\xFF'), false,
       {{0, true, true, true}, {29, true, false, false}}},
      {"length past 32 bits is not wrapped", huge + one, false, {{0, true, false, false}}},
      {"one byte", std::string(1, '\x01'), false, {{0, false, false, false}}},
  };
  for (const Case& c : cases) {
    // exact starts as the opposite of the expected result, so the check proves that Walk set it.
    bool exact = !c.exact;
    EXPECT_EQ(Walk(c.bytes, &exact), c.steps) << c.name;
    EXPECT_EQ(exact, c.exact) << c.name;
  }
}

TEST(WalkPacketTest, StepReadsMissingHeaderBytesAsZeros) {
  // Only 6 bytes are kept: to_system, to_user and from_system survive, while from_user, main_type,
  // list_count and length read 0, so end is 0 + 24.
  std::string bytes = BuildPacket({MakeMessage(2, 0, "x", 7, 9, 3)}).substr(0, 6);
  MemoryPacket packet(&bytes);
  const PacketStep step = ReadStep(&packet, 0, bytes.size());
  EXPECT_FALSE(step.whole);
  EXPECT_EQ(step.header.to_system, 1);
  EXPECT_EQ(step.header.to_user, 7);
  EXPECT_EQ(step.header.from_system, 9);
  EXPECT_EQ(step.header.from_user, 0);
  EXPECT_EQ(step.header.main_type, 0);
  EXPECT_EQ(step.end, 24u);
}

// A packet in memory must behave as the same packet in a file: the repair
// is tried on a copy in memory to tell what it will do to the file.
TEST(PacketBytesTest, MemoryAndFileAgreeOnRandomReadsAndWrites) {
  const std::string dir = PlatformMakeTempDirectory();
  // A fixed seed makes every run draw the same sizes, offsets and data.
  std::mt19937 random(1995);
  for (int round = 0; round < 20; ++round) {
    // Files of 0 to 299 bytes against offsets up to 399 and reads up to 79 bytes mean that many
    // reads and writes start at or past the end, which tests short reads and growth.
    std::string bytes(random() % 300, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    testing_support::WriteWholeFile(dir + "LOCAL.NET", bytes);
    const int handle = ShareOpen(dir + "LOCAL.NET");
    ASSERT_GE(handle, 1);
    HandlePacket file(handle);
    MemoryPacket memory(&bytes);
    for (int step = 0; step < 50; ++step) {
      const uint64_t at = random() % 400;
      if (random() % 3 == 0) {
        std::string data(random() % 30, '\0');
        for (char& c : data) c = static_cast<char>(random());
        ASSERT_TRUE(file.WriteAt(at, data.data(), data.size()));
        ASSERT_TRUE(memory.WriteAt(at, data.data(), data.size()));
      }
      // Lengths are compared after every step, so a write past the end must grow both packets
      // alike.
      ASSERT_EQ(memory.Length(), file.Length()) << round << " " << step;
      const size_t count = random() % 80;
      std::string from_file(count, '?'), from_memory(count, '?');
      // The counts returned are compared as well as the bytes, so a short read near the end must
      // be equally short in both.
      ASSERT_EQ(memory.ReadAt(at, from_memory.data(), count),
                file.ReadAt(at, from_file.data(), count))
          << round << " " << step;
      ASSERT_EQ(from_memory, from_file) << round << " " << step;
    }
    CloseFile(handle);
    // After the handle is closed, the file must hold exactly what the memory copy holds, proving
    // that the writes reached the disk the same way.
    ASSERT_EQ(testing_support::ReadWholeFile(dir + "LOCAL.NET"), bytes) << round;
  }
  PlatformRemoveTree(dir);
}

}  // namespace
