#include "mailsort/packet_recovery.h"

#include "common/file_routines.h"
#include "mailsort/frame_test_support.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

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

class RecoverPacketTest : public FrameTest {
 protected:
  // Runs RecoverPacket at offset on bytes written to a file; returns the
  // file afterwards.
  std::string Recover(const std::string& bytes, uint32_t offset, bool* ok) {
    const std::string path = dir_ + "LOCAL.NET";
    WriteWholeFile(path, bytes);
    const int handle = ShareOpen(path);
    *ok = RecoverPacket(handle, offset);
    CloseFile(handle);
    return ReadWholeFile(path);
  }
};

TEST_F(RecoverPacketTest, OutcomesOfTheScan) {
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
    bool ok = false;
    const std::string after = Recover(c.bytes, 0, &ok);
    EXPECT_TRUE(ok) << c.name;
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
    EXPECT_EQ(Log(), c.log) << c.name;
    PlatformDelete(dir_ + "NETDAT0.LOG");
  }
}

TEST_F(RecoverPacketTest, LastMessageShortByUpTo24BytesIsSkippedNotFoundAgain) {
  // A plausible header whose message lacks only a few bytes at the end of
  // the file counts as incomplete, its own 24 header bytes included.
  const std::string last = BuildPacket({MakeMessage(2, 0, std::string(60, 'm'))});
  for (size_t short_by = 1; short_by <= 24; ++short_by) {
    const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(8, '\xFF') +
                              last.substr(0, last.size() - short_by);
    bool ok = false;
    const std::string after = Recover(bytes, 0, &ok);
    bool well_formed = false;
    const auto messages = ParsePacket(after, &well_formed);
    ASSERT_EQ(messages.size(), 1u) << short_by;
    EXPECT_TRUE(well_formed) << short_by;
    EXPECT_EQ(messages[0].header.length, bytes.size() - 24) << short_by;
  }
}

TEST_F(RecoverPacketTest, ScanBufferThatCannotBeHeldChangesNothing) {
  SetBufferLimitForTesting(1000);
  const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(5000, '\xFF');
  bool ok = true;
  EXPECT_EQ(Recover(bytes, 0, &ok), bytes);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Log(), "");
}

TEST_F(RecoverPacketTest, RepairInTheMiddleKeepsTheMessagesBefore) {
  const std::string head = BuildPacket({MakeMessage(2, 0, "keep me")});
  const std::string bytes = head + BuildPacket({MakeMessage(2, 0, "x")}) +
                            std::string(30, '\xFF') + BuildPacket({MakeMessage(2, 0, "next")});
  bool ok = false;
  const std::string after = Recover(bytes, static_cast<uint32_t>(head.size()), &ok);
  EXPECT_EQ(after.substr(0, head.size()), head);
  const auto messages = ParsePacket(after);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].header.length, 31u);
  EXPECT_EQ(messages[2].body, "next");
}

}  // namespace
