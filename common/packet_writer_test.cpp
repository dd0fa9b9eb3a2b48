#include "common/packet_writer.h"

#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "common/testing/file_size_limit.h"
#include "common/testing/installation.h"

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

class PacketWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = PlatformMakeTempDirectory(); }
  void TearDown() override { PlatformRemoveTree(dir_); }
  std::string dir_;
};

NetMessageHeader SampleHeader() {
  NetMessageHeader h;
  h.to_system = 0x0102;
  h.to_user = 0x0304;
  h.from_system = 0x0506;
  h.from_user = 0x0708;
  h.main_type = 0x090A;
  h.minor_type = 0x0B0C;
  h.list_count = 2;
  h.timestamp = 0x11121314;
  h.length = 3;
  h.method = 0x1516;
  return h;
}

const std::string kSampleHeaderBytes(
    "\x02\x01\x04\x03\x06\x05\x08\x07\x0A\x09\x0C\x0B\x02\x00"
    "\x14\x13\x12\x11\x03\x00\x00\x00\x16\x15",
    24);

TEST_F(PacketWriterTest, AppendsExactlyTheBytesGivenAfterWhatIsThere) {
  const std::string path = dir_ + "P1-2.001";
  WriteWholeFile(path, "earlier");
  const uint16_t list[] = {0x2122, 0x3132};
  bool opened = false;
  EXPECT_TRUE(AppendToPacket(path, SampleHeader(), list, std::string("a\0b", 3), &opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(ReadWholeFile(path),
            "earlier" + kSampleHeaderBytes + std::string("\x22\x21\x32\x31") + std::string("a\0b", 3));
}

// Without a list the header goes out as given, its list count included (a
// header that keeps a count but carries no list is written that way).
TEST_F(PacketWriterTest, WithoutAListTheCountStaysAndNoListIsWritten) {
  const std::string path = dir_ + "LINKTOOL.DAT";
  EXPECT_TRUE(AppendToPacket(path, SampleHeader(), nullptr, "xyz"));
  EXPECT_EQ(ReadWholeFile(path), kSampleHeaderBytes + "xyz");
}

TEST_F(PacketWriterTest, APacketThatCannotBeOpenedIsReported) {
  const std::string path = dir_ + "P1-2.001";
  PlatformMakeDirectory(path);
  bool opened = true;
  EXPECT_FALSE(AppendToPacket(path, SampleHeader(), nullptr, "xyz", &opened));
  EXPECT_FALSE(opened);
}

// A write that stops part-way (here: the file may not grow past 40 bytes)
// is reported, and the packet is cut back to what it held before.
TEST_F(PacketWriterTest, AShortWriteLeavesNoPartOfTheMessage) {
  const std::string path = dir_ + "P1-2.001";
  const std::string earlier(20, 'e');
  WriteWholeFile(path, earlier);
  bool written = true;
  bool opened = false;
  {
    testing_support::FileSizeLimit limit(40);
    written = AppendToPacket(path, SampleHeader(), nullptr, std::string(100, 'b'), &opened);
  }
  EXPECT_TRUE(opened);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadWholeFile(path), earlier);
  // The same message fits once the limit is gone.
  EXPECT_TRUE(AppendToPacket(path, SampleHeader(), nullptr, std::string(100, 'b')));
  EXPECT_EQ(ReadWholeFile(path).size(), earlier.size() + 24 + 100);
}

}  // namespace

namespace {

// The appends of a message left for a later run are taken back: each packet
// returns to its length before the message, one it created is gone; appends
// made outside a journal, or in one that ended, stay.
TEST_F(PacketWriterTest, JournaledAppendsAreTakenBack) {
  const std::uint16_t list[2] = {7, 9};
  WriteWholeFile(dir_ + "old.pkt", "earlier message");
  StartAppendJournal();
  ASSERT_TRUE(AppendToPacket(dir_ + "old.pkt", SampleHeader(), list, "abc"));
  ASSERT_TRUE(AppendToPacket(dir_ + "old.pkt", SampleHeader(), list, "def"));
  ASSERT_TRUE(AppendToPacket(dir_ + "new.pkt", SampleHeader(), list, "ghi"));
  EXPECT_TRUE(TakeBackJournaledAppends());
  EXPECT_EQ(ReadWholeFile(dir_ + "old.pkt"), "earlier message");
  EXPECT_FALSE(PlatformFileExists(dir_ + "new.pkt"));

  StartAppendJournal();
  ASSERT_TRUE(AppendToPacket(dir_ + "old.pkt", SampleHeader(), list, "kept"));
  EndAppendJournal();
  ASSERT_TRUE(AppendToPacket(dir_ + "old.pkt", SampleHeader(), list, "also"));
  EXPECT_TRUE(TakeBackJournaledAppends());
  EXPECT_EQ(ReadWholeFile(dir_ + "old.pkt").size(), 15u + 2 * (24 + 4 + 4));
}

}  // namespace
