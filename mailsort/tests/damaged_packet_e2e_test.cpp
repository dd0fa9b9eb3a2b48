// End-to-end runs of mailsort on packets of e-mail that arrive damaged: one
// damaged header costs at most its message and the one before it, and a
// packet too large to repair is left alone with a clear line.
#include <gtest/gtest.h>

#include <filesystem>

#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

class DamagedPacketE2eTest : public DeliveryTest {};

TEST_F(DamagedPacketE2eTest, ZeroedHeaderLosesOnlyItsMessageAndTheOneBefore) {
  // This system is number 1: the bytes before every header, read with its
  // first fields, pass for a header of main type 1.
  constexpr int kMails = 50;
  constexpr int kDamaged = 20;  // counted from 1
  std::string packet;
  size_t damaged_at = 0;
  for (int n = 1; n <= kMails; ++n) {
    if (n == kDamaged) damaged_at = packet.size();
    const std::string text = "Mail number " + std::to_string(n) + " for tonight.\r\n";
    // A sender of its own for each, so that none is held back as too much mail.
    PacketMessage m = MakeMessage(2, 0, MailBody("Mail " + std::to_string(n), "JOE #3 @40", text),
                                  static_cast<uint16_t>(1 + n % 5), 40,
                                  static_cast<uint16_t>(100 + n));
    packet += BuildPacket({m});
  }
  packet.replace(damaged_at, 24, std::string(24, '\0'));
  WriteLocalNet(*board, packet);
  const ProgramResult result = RunMailsort(*board);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(PathExists(LocalNetPath(*board)));

  std::vector<std::string> titles;
  for (const HeaderRecord& record : EmailIndex()) titles.push_back(record.title);
  std::vector<std::string> expected;
  for (int n = 1; n <= kMails; ++n) {
    if (n != kDamaged && n != kDamaged - 1) expected.push_back("Mail " + std::to_string(n));
  }
  EXPECT_EQ(titles, expected);
  const std::vector<std::string> log = LogBody(*board);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("! Recovered local net packet by skipping ", 0), 0u) << log[0];
  EXPECT_EQ(log[0].find("last"), std::string::npos) << log[0];
}

TEST_F(DamagedPacketE2eTest, PacketOf4GiBOrMoreIsLeftAsItIsWithALine) {
  // A sparse file: one e-mail, then a hole up to 4 GiB + 24 bytes. Nothing
  // of it is read past the first header; the disk holds only the e-mail.
  const std::string mail =
      BuildPacket({MakeMessage(2, 0, MailBody("Big", "JOE #3 @40", "text"), 2, 40, 3)});
  WriteLocalNet(*board, mail);
  const uint64_t length = (uint64_t{1} << 32) + 24;
  std::filesystem::resize_file(LocalNetPath(*board), length);
  const ProgramResult result = RunMailsort(*board);
  EXPECT_EQ(result.status, 1) << "the packet waits for the sysop";
  const std::string text = "LOCAL.NET too large (" + std::to_string(length) +
                           " bytes); left as it is.";
  EXPECT_NE(VisibleConsole(result.output).find(text + "\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(LogBody(*board), std::vector<std::string>{"! " + text});
  ASSERT_TRUE(PathExists(LocalNetPath(*board)));
  EXPECT_EQ(std::filesystem::file_size(LocalNetPath(*board)), length);
  EXPECT_TRUE(EmailIndex().empty());
  std::filesystem::remove(LocalNetPath(*board));
}

}  // namespace
}  // namespace mailsort_e2e
