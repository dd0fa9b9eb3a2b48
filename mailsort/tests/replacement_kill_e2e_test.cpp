// A run of mailsort killed while it replaces a stored list part with a large
// new one, then run again: the part on disk is always the old one or the new
// one whole, and no half-written replacement stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "mailsort/tests/mailsort_e2e_support.h"
#include "mailsort/updates/received_writes.h"

namespace mailsort_e2e {
namespace {

// A system list part of at most size bytes with update stamp stamp, every
// line naming its system, so that any mix of two versions shows.
std::string LargePart(int stamp, char fill, size_t size) {
  std::string text = "~" + std::to_string(stamp) + "\r\n";
  for (int system = 1;; ++system) {
    const std::string line = "@" + std::to_string(system) + " \"" + std::string(60, fill) + "\"\r\n";
    if (text.size() + line.size() > size) return text;
    text += line;
  }
}

// Part A05 of the system list, decoded by the method-1 decoder (which
// reverses the body it is given).
PacketMessage PartMessage(const std::string& body) {
  std::string sent = body;
  std::reverse(sent.begin(), sent.end());
  PacketMessage m = MakeMessage(11, 0x105, sent, 0, 30, 8);
  m.header.method = 1;
  return m;
}

std::vector<std::string> Replacements(const Installation& inst) {
  return PlatformFindFiles(inst.NetDir(0), "~RCV*");
}

TEST(ReplacementKillE2eTest, KilledReplacementLeavesTheOldPartOrTheNewOneWhole) {
  // The new part as large as a message body may be.
  const std::string old_part = LargePart(5, 'o', 24000);
  const std::string new_part = LargePart(6, 'n', 32767);
  std::mt19937 random(20261213);
  int killed_while_replacing = 0;
  int killed = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    Installation inst;
    InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
    const std::string part_path = inst.NetDir(0) + "BBSLIST.A05";
    WriteWholeFile(part_path, old_part);
    WriteLocalNet(inst, BuildPacket({PartMessage(new_part)}));

    ChildOptions options;
    options.working_directory = inst.root;
    options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
    options.output_path = inst.root + "killed_run.txt";
    const int pid = StartChild(testing_support::BinaryPath("mailsort"),
                               {"mailsort", "!" + inst.config_path}, options);
    ASSERT_GT(pid, 0);
    const std::string temp = ReplacementTempPath(inst.NetDir(0), 1);
    if (attempt % 2 == 0) {
      // Even attempts: the moment the replacement file appears (or the run
      // has ended).
      for (long polls = 0; polls < 1000000 && !PlatformFileExists(temp) &&
                           PlatformFileExists(LocalNetPath(inst));
           ++polls) {
      }
    } else {
      // Odd attempts: anywhere in the run.
      SleepMilliseconds(std::uniform_int_distribution<int>(0, 60)(random));
    }
    KillChild(pid);
    const int status = WaitChild(pid);
    if (status == 128 + 9) ++killed;
    if (PathExists(temp)) ++killed_while_replacing;

    const std::string after_kill = ReadWholeFile(part_path);
    EXPECT_TRUE(after_kill == old_part || after_kill == new_part)
        << "a part of " << after_kill.size() << " bytes is neither version";

    const ProgramResult rerun = RunMailsort(inst);
    EXPECT_EQ(rerun.status, 0);
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    EXPECT_TRUE(ReadWholeFile(part_path) == new_part)
        << "the rerun stores the new part; log: " << testing::PrintToString(LogBody(inst));
    EXPECT_EQ(Replacements(inst), std::vector<std::string>{});
  }
  // The kills must have met the replacement being written, or the test shows
  // nothing about it.
  EXPECT_GE(killed_while_replacing, 1);
  RecordProperty("killed", killed);
  RecordProperty("killed_while_replacing", killed_while_replacing);
}

// A half-written replacement left by a killed run goes with the next run of
// the same instance, even one that has nothing to replace; another
// instance's, which may be in the middle of its write, stays.
TEST(ReplacementKillE2eTest, LeftoverReplacementOfThisInstanceIsRemoved) {
  struct Case {
    const char* instance;  // VARN_INSTANCE, nullptr: single instance (1)
    std::vector<std::string> left;
  } cases[] = {
      {nullptr, {"~RCV002.TMP"}},
      {"2", {"~RCV001.TMP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance == nullptr ? "single instance" : c.instance);
    Installation inst;
    for (int instance : {1, 2}) {
      WriteWholeFile(ReplacementTempPath(inst.NetDir(0), instance), "half a part");
    }
    std::vector<std::string> env;
    if (c.instance != nullptr) env.push_back(std::string("VARN_INSTANCE=") + c.instance);
    ASSERT_EQ(RunMailsort(inst, env).status, 0);  // no LOCAL.NET
    EXPECT_EQ(Replacements(inst), c.left);
  }
}

}  // namespace
}  // namespace mailsort_e2e
