// meshcalc's analysis report reaches the sysop: meshcalc appends it to
// LOCAL.NET as e-mail for user 1, and the next mailsort run delivers it into
// the board's e-mail index and text store.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/status_record.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

class ReportDeliveryE2eTest : public DeliveryTest {
 protected:
  void WriteNetwork() {
    const std::string net = board->NetDir(0);
    WriteWholeFile(net + "BBSLIST.NET",
                   "@1 *555-0001 #2400 \"Home\"\r\n@2 *555-0002 #2400 \"Two\"\r\n"
                   "@3 *555-0003 #2400 \"Three\"\r\n");
    WriteWholeFile(net + "CONNECT.NET", "@1 2=1.00\r\n@2 1=1.00 3=1.00\r\n@3 2=1.00\r\n");
    WriteWholeFile(net + "CALLOUT.NET", "@2\r\n");
  }
};

TEST_F(ReportDeliveryE2eTest, SentReportIsDeliveredToUserOne) {
  WriteNetwork();
  const std::string local = board->NetDir(0) + "LOCAL.NET";
  const auto analysis = RunBinary("meshcalc", {"!" + board->config_path, "Y", "D"}, board->root);
  ASSERT_EQ(analysis.status, 0) << analysis.output;
  const auto sent = ParsePacket(ReadWholeFile(local));
  ASSERT_EQ(sent.size(), 1u);
  const std::string& body = sent[0].body;
  const size_t title_end = body.find('\0');
  ASSERT_NE(title_end, std::string::npos);
  const uint16_t feedback_before = StatusFieldOnDisk(kStatusFeedbackCount);

  const auto delivery = RunMailsort(*board);
  ASSERT_EQ(delivery.status, 0) << delivery.output;
  EXPECT_FALSE(PathExists(local)) << "the packet is done with";

  const std::vector<HeaderRecord> index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].destination_user, 1);
  EXPECT_EQ(index[0].from_user, 65535);
  EXPECT_EQ(index[0].from_system, 0);
  EXPECT_EQ(index[0].title, body.substr(0, title_end));
  EXPECT_EQ(index[0].timestamp, sent[0].header.timestamp);
  // The text is everything after the title, already closed by its Ctrl-Z.
  EXPECT_EQ(StoredText(index[0].locator), body.substr(title_end + 1));
  EXPECT_NE(StoredText(index[0].locator).find("Everything is fine.\r\n"), std::string::npos);
  EXPECT_EQ(StatusFieldOnDisk(kStatusFeedbackCount), static_cast<uint16_t>(feedback_before + 1));
  EXPECT_EQ(UserRecord(1)[423], 1) << "one e-mail waits for the sysop";
  EXPECT_EQ(board->LogText().find("1 Unknown"), std::string::npos);
}

}  // namespace
}  // namespace mailsort_e2e
