// Two delivery processes with VARN_INSTANCE set deliver into one board at
// the same time: no index record, text or counter may be lost.
#include <map>

#include "common/byte_order.h"
#include "common/platform_process.h"
#include "common/run_values.h"
#include "mailsort/delivery/delivery_fixture.h"
#include "mailsort/delivery/status_record.h"

namespace {

using testing_support::BinaryPath;
using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr int kUsers = 20;
constexpr int kPerProcess = 400;

using MultiInstanceTest = DeliveryTest;

TEST_F(MultiInstanceTest, TwoProcessesLoseNoRecordAndNoCount) {
  MakeBoard(1, kUsers);
  PutU16(board->status.data() + kStatusMailCount, 1000);
  PutU16(board->status.data() + kStatusFeedbackCount, 50);
  board->WriteStatus();

  std::map<std::string, std::string> expected_text;  // title -> stored text
  std::map<uint16_t, int> expected_per_user;
  int to_sysop = 0;
  std::vector<int> pids;
  for (int instance = 1; instance <= 2; ++instance) {
    std::vector<PacketMessage> messages;
    for (int n = 0; n < kPerProcess; ++n) {
      const uint16_t user = static_cast<uint16_t>(1 + (n * 7 + instance) % kUsers);
      const std::string title = "I" + std::to_string(instance) + "-" + std::to_string(n);
      const std::string text = std::string(1700 + n, static_cast<char>('a' + n % 26)) + title;
      messages.push_back(MakeMessage(2, 0, MailBody(title, "S", text), user, 40, 3));
      expected_text[title] = "S\r\nSat Jul 01 08:56:43 1995\r\n" + text + "\x1A";
      ++expected_per_user[user];
      if (user == 1) ++to_sysop;
    }
    const std::string packet = board->root + "packet" + std::to_string(instance);
    WriteWholeFile(packet, BuildPacket(messages));
    ChildOptions options;
    options.set_environment = {"VARN_INSTANCE=" + std::to_string(instance)};
    options.unset_environment = {"VARN_NET", "VARN_NODE"};
    options.output_path = board->root + "output" + std::to_string(instance);
    pids.push_back(StartChild(BinaryPath("delivery_tool"),
                              {"delivery_tool", "!" + board->config_path, packet, "--retry-ms=2"},
                              options));
  }
  for (int pid : pids) {
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitChild(pid), 0);
  }

  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 2u * kPerProcess);
  std::map<std::string, int> seen;
  for (const HeaderRecord& r : index) {
    ++seen[r.title];
    EXPECT_EQ(StoredText(r.locator), expected_text[r.title]) << r.title;
  }
  EXPECT_EQ(seen.size(), expected_text.size());

  for (const auto& [user, count] : expected_per_user) {
    EXPECT_EQ(UserRecord(user)[423], count) << "user " << user;
  }
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 1000 + 2 * kPerProcess - to_sysop);
  EXPECT_EQ(StatusFieldOnDisk(kStatusFeedbackCount), 50 + to_sysop);
}

}  // namespace
