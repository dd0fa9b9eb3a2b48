// A run of mailsort killed partway through a large packet and started
// again: every message is acted on, none twice but the one in flight.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "common/file_routines.h"
#include "common/platform_clock.h"
#include "common/platform_process.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

constexpr int kMessages = 60000;
constexpr int kPerUser = 30000;

// Main type 4 is refused with one log line naming to_user and from_user,
// which together number the message.
PacketMessage Numbered(int id) {
  return MakeMessage(4, 0, "", static_cast<uint16_t>(id / kPerUser + 1), 2,
                     static_cast<uint16_t>(id % kPerUser + 1));
}

int64_t LogSize(const Installation& inst) {
  const int handle = OpenShared(inst.log_dir + "NETDAT0.LOG");
  if (handle < 1) return 0;
  const int64_t size = PlatformLength(handle);
  CloseFile(handle);
  return size;
}

TEST(KillRestartE2eTest, KilledRunIsCompletedByTheNextWithoutDoubles) {
  Installation inst;
  std::vector<PacketMessage> messages;
  for (int id = 0; id < kMessages; ++id) messages.push_back(Numbered(id));
  WriteLocalNet(inst, BuildPacket(messages));

  ChildOptions options;
  options.working_directory = inst.root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  options.output_path = inst.root + "first_run.txt";
  const int pid = StartChild(testing_support::BinaryPath("mailsort"),
                             {"mailsort", "!" + inst.config_path}, options);
  ASSERT_GT(pid, 0);
  // Kill once a few hundred messages are logged, well before the end.
  for (int waited = 0; LogSize(inst) < 20000 && waited < 60000; ++waited) {
    SleepMilliseconds(1);
  }
  KillChild(pid);
  EXPECT_EQ(WaitChild(pid), 128 + 9);
  ASSERT_TRUE(PathExists(LocalNetPath(inst))) << "the first run was not cut short";
  const size_t lines_first_run = LogBody(inst).size();
  ASSERT_LT(lines_first_run, static_cast<size_t>(kMessages));

  const ProgramResult second = RunMailsort(inst);
  EXPECT_EQ(second.status, 0);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));

  std::map<int, int> seen;
  for (const std::string& line : LogBody(inst)) {
    unsigned to_user = 0, from_user = 0, system = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "4 Unknown message type 4/0 to #%u from #%u @%u",
                          &to_user, &from_user, &system),
              3)
        << line;
    ++seen[static_cast<int>((to_user - 1) * kPerUser + from_user - 1)];
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kMessages));
  int doubles = 0;
  for (const auto& [id, count] : seen) {
    EXPECT_LE(count, 2) << id;
    if (count == 2) ++doubles;
  }
  EXPECT_LE(doubles, 1);
}

}  // namespace
}  // namespace mailsort_e2e
