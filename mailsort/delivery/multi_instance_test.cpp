// Two delivery processes with VARN_INSTANCE set deliver into one board at
// the same time: no index record, text or counter may be lost.
#include <map>

#include "common/byte_order.h"
#include "common/platform_process.h"
#include "common/run_values.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/status_record.h"

namespace {

using testing_support::BinaryPath;
using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// Each child delivers kPerProcess messages spread over kUsers users. The same users are shared by
// both processes, so their records and counters are written by both at once.
constexpr int kUsers = 20;
constexpr int kPerProcess = 400;

using MultiInstanceTest = DeliveryTest;

// Both children are started before either is waited for, so their deliveries overlap.
TEST_F(MultiInstanceTest, TwoProcessesLoseNoRecordAndNoCount) {
  PrepareConcurrentBoard(1, kUsers);
  ConcurrentExpectation expect;
  std::vector<int> pids;
  for (int instance = 1; instance <= 2; ++instance) {
    const std::string packet = board->root + "packet" + std::to_string(instance);
    // ConcurrentMail also records into expect what each message should produce, for
    // CheckConcurrentDelivery to compare afterwards.
    WriteWholeFile(packet, BuildPacket(ConcurrentMail(instance, kPerProcess, kUsers, &expect)));
    ChildOptions options;
    options.set_environment = {"VARN_INSTANCE=" + std::to_string(instance)};
    // The child must not inherit these two variables from the test's own environment; only the
    // instance number is set for it.
    options.unset_environment = {"VARN_NET", "VARN_NODE"};
    options.output_path = board->root + "output" + std::to_string(instance);
    pids.push_back(StartChild(BinaryPath("delivery_tool"),
                              {"delivery_tool", "!" + board->config_path, packet, "--retry-ms=2"},
                              options));
  }
  for (int pid : pids) {
    ASSERT_GT(pid, 0);
    // A child that could not be started gives a pid of 0 or less and fails the test before it is
    // waited for.
    EXPECT_EQ(WaitChild(pid), 0);
  }
  CheckConcurrentDelivery(expect);
}

}  // namespace
