// A board in a temporary directory with mailsort's start-up run in this
// process, and readers for what delivery leaves in the board's files.
#ifndef NETMAIL_MAILSORT_TESTING_DELIVERY_FIXTURE_H_
#define NETMAIL_MAILSORT_TESTING_DELIVERY_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/installation.h"
#include "common/header_record.h"
#include "common/record_fields.h"

class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeBoard(1, 5); }
  void TearDown() override;

  // A fresh board with network_count networks and users 1..user_count;
  // record_length sets the user record length in CONFIG.DAT (0: default).
  void MakeBoard(int network_count, int user_count, uint16_t record_length = 0,
                 uint16_t notice_setting = 0);
  // Runs the start-up again after files were changed.
  void Start();

  std::string Data(const std::string& name) const { return board->data_dir + name; }
  std::string ReadData(const std::string& name) const;

  std::vector<HeaderRecord> EmailIndex() const;
  // The bytes of a stored text's chain of blocks, whole blocks.
  std::string ChainBytes(const TextLocator& locator, const std::string& area = "EMAIL") const;
  // True when the first block of a block-file text is still taken.
  bool TextBlockInUse(const TextLocator& locator, const std::string& area) const;
  // The stored text up to and including its Ctrl-Z.
  std::string StoredText(const TextLocator& locator, const std::string& area = "EMAIL") const;
  std::vector<uint8_t> UserRecord(uint16_t user) const;
  void SetUserByte(uint16_t user, size_t offset, uint8_t value) const;
  uint16_t StatusFieldOnDisk(U16Field field) const;
  // Messages of this run's spool packet in network index's directory.
  std::vector<testing_support::PacketMessage> Spool(int index = 0) const;

  // Two instances delivering into one board at once. PrepareConcurrentBoard
  // makes a board of `networks` networks and users 1..users with mail_count
  // 1000 and feedback_count 50; ConcurrentMail gives one instance's e-mails
  // (a sender of its own for each, so none is held back as too much mail)
  // and notes what the board must hold afterwards; CheckConcurrentDelivery
  // checks every record, text, waiting-mail count and the counter sums.
  struct ConcurrentExpectation {
    std::map<std::string, std::string> text;  // title -> stored text
    std::map<uint16_t, int> per_user;
    int total = 0;
    int to_sysop = 0;
  };
  void PrepareConcurrentBoard(int networks, int users);
  std::vector<testing_support::PacketMessage> ConcurrentMail(int instance, int count, int users,
                                                             ConcurrentExpectation* expect) const;
  void CheckConcurrentDelivery(const ConcurrentExpectation& expect) const;

  // One sub of SUBS.DAT as the tests write it.
  struct SubSpec {
    std::string name;
    std::string area;
    uint8_t flags = 0;
    uint16_t max_posts = 1000;
    uint8_t storage = 2;
    uint16_t type = 0;
    uint8_t network_byte = 0;
    uint8_t more_flags = 0;
  };
  // Writes SUBS.DAT with these subs and runs the start-up again.
  void WriteSubsTable(const std::vector<SubSpec>& subs);
  // The header records 1..post_total of a sub's index file, and post_total.
  std::vector<HeaderRecord> SubPosts(const std::string& area) const;
  uint16_t SubPostTotal(const std::string& area) const;

  std::unique_ptr<testing_support::Installation> board;
};

// An e-mail body: title NUL, sender line, date line, text.
std::string MailBody(const std::string& title, const std::string& sender,
                     const std::string& text);

#endif  // NETMAIL_MAILSORT_TESTING_DELIVERY_FIXTURE_H_
