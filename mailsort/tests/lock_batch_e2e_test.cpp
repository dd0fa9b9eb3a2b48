// End-to-end runs of mailsort with lock batches (VARN_BATCH_MS) on and off:
// the board's files end the same either way, and a program of the board
// that opens USER.LST and EMAIL.DAT every 100 ms gets in beside two
// instances.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/platform_process.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

class LockBatchE2eTest : public DeliveryTest {
 protected:
  // Starts mailsort on the network of the given index with the batch setting.
  int StartMailsort(const std::string& batch_ms, int instance, int network) {
    ChildOptions options;
    options.working_directory = board->root;
    options.set_environment = {"VARN_BATCH_MS=" + batch_ms};
    if (instance > 0) options.set_environment.push_back("VARN_INSTANCE=" + std::to_string(instance));
    options.unset_environment = {"VARN_NET", "VARN_NODE"};
    if (instance == 0) options.unset_environment.push_back("VARN_INSTANCE");
    options.output_path = board->root + "output" + std::to_string(instance);
    return StartChild(testing_support::BinaryPath("mailsort"),
                      {"mailsort", "!" + board->config_path, "." + std::to_string(network)},
                      options);
  }

  // The board's files that delivery writes, in one string.
  std::string BoardFiles() const {
    return ReadWholeFile(UserListName(board->data_dir)) + "|" +
           ReadWholeFile(EmailIndexName(board->data_dir)) + "|" +
           ReadWholeFile(BlockFileName(board->text_dir, "EMAIL")) + "|" +
           ReadWholeFile(StatusRecordName(board->data_dir));
  }
};

// What the batches keep in memory (the block-file table, the slot after
// the index's last record, the user record last written) must leave files
// byte for byte as a run that reads everything anew for each message: with
// batches off, of 1 ms (many batch ends) and of the default 10 ms.
TEST_F(LockBatchE2eTest, BatchesOnAndOffLeaveTheSameFiles) {
  std::string first;
  for (const char* batch : {"0", "1", "10"}) {
    SCOPED_TRACE(std::string("VARN_BATCH_MS=") + batch);
    PrepareConcurrentBoard(1, 50);
    ConcurrentExpectation expect;
    std::vector<PacketMessage> mail = ConcurrentMail(1, 1500, 50, &expect);
    // Every seventh e-mail is long (about 50 blocks), so that texts of
    // several sizes share the sections and several sections fill up.
    for (size_t i = 0; i < mail.size(); i += 7) {
      mail[i].body += std::string(24000, 'x');
      mail[i].header.length = static_cast<uint32_t>(mail[i].body.size());
      const std::string title = "I1-" + std::to_string(i);
      expect.text[title].insert(expect.text[title].size() - 1, std::string(24000, 'x'));
    }
    WriteLocalNet(*board, BuildPacket(mail));
    const int pid = StartMailsort(batch, 0, 0);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitChild(pid), 0);
    EXPECT_TRUE(LogBody(*board).empty()) << board->LogText();
    CheckConcurrentDelivery(expect);
    const std::string files = BoardFiles();
    if (first.empty()) {
      first = files;
    } else {
      EXPECT_TRUE(files == first) << "the board's files differ from those of the run without batches";
    }
  }
}

// A program of the board opening USER.LST and EMAIL.DAT (deny-all, each open
// retried every 100 ms up to 501 times) every 100 ms while two instances
// deliver: it never times out, and no e-mail or count is lost.
TEST_F(LockBatchE2eTest, BoardProgramBesideTwoInstancesNeverTimesOut) {
  for (const char* batch : {"10", "0"}) {
    SCOPED_TRACE(std::string("VARN_BATCH_MS=") + batch);
    constexpr int kUsers = 200;
    constexpr int kPerProcess = 2500;
    PrepareConcurrentBoard(2, kUsers);
    ConcurrentExpectation expect;
    const std::string stop = board->root + "bbs.stop";
    ChildOptions bbs_options;
    bbs_options.working_directory = board->root;
    bbs_options.output_path = board->root + "bbs.out";
    const int bbs = StartChild(testing_support::BinaryPath("file_tool"),
                               {"file_tool", "bbs", stop, UserListName(board->data_dir),
                                EmailIndexName(board->data_dir)},
                               bbs_options);
    ASSERT_GT(bbs, 0);
    std::vector<int> pids;
    for (int instance = 1; instance <= 2; ++instance) {
      WriteLocalNet(*board, BuildPacket(ConcurrentMail(instance, kPerProcess, kUsers, &expect)),
                    instance - 1);
      pids.push_back(StartMailsort(batch, instance, instance - 1));
    }
    for (int pid : pids) {
      ASSERT_GT(pid, 0);
      EXPECT_EQ(WaitChild(pid), 0);
    }
    WriteWholeFile(stop, "");
    ASSERT_EQ(WaitChild(bbs), 0);
    int accesses = -1;
    int timeouts = -1;
    long long longest = -1;
    long long median = -1;
    int attempts = -1;
    const std::string out = ReadWholeFile(board->root + "bbs.out");
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %lld %lld %d", &accesses, &timeouts, &longest,
                          &median, &attempts),
              5)
        << out;
    EXPECT_GE(accesses, 1);
    EXPECT_EQ(timeouts, 0) << out;
    EXPECT_LT(attempts, 501) << out;
    EXPECT_TRUE(LogBody(*board).empty()) << board->LogText();
    CheckConcurrentDelivery(expect);
  }
}

}  // namespace
}  // namespace mailsort_e2e
