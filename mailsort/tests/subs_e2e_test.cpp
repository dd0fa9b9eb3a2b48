// End-to-end runs of mailsort with posts and subscription requests.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/install_config.h"
#include "common/platform_files.h"
#include "mailsort/delivery/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::ParsePacket;
using testing_support::PathExists;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// One sub GEN (block file texts unless storage says otherwise, at most 100
// posts), hosted here on NET1 as type 100 with subscribers 5, 7, 9 and this
// system.
void MakeSubBoard(Installation* inst, uint8_t storage = 2) {
  uint8_t r[kSubBoardRecordSize] = {};
  std::string("General").copy(reinterpret_cast<char*>(r), 40);
  std::string("GEN").copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, 100);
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

}  // namespace
}  // namespace mailsort_e2e
