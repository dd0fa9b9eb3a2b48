/*
 * Tests SplitCommandLine against a table and RunProgram against a helper binary that appends its
 * arguments to the file named by NETMAIL_TEST_RECORD. Each test copies the helper to where
 * RunProgram should find it, runs it and compares the recorded argument lists.
 */
#include "mailsort/run_program.h"

#include <cstdlib>
#include <filesystem>

#include "mailsort/frame_test_support.h"

namespace {

using Args = std::vector<std::string>;

// Only a blank after index 0 splits, so a leading blank stays inside the first argument and a tab
// never splits.
TEST(SplitCommandLineTest, Table) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"DE2 /n/tempde.xxx", {"DE2", "/n/tempde.xxx"}},
      {"prog  x", {"prog", "", "x"}},
      {"prog x ", {"prog", "x", ""}},
      {" prog x", {" prog", "x"}},
      {"prog", {"prog"}},
      {"", {""}},
      {"a\tb", {"a\tb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

class RunProgramTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    record_ = dir_ + "record.txt";
    setenv("NETMAIL_TEST_RECORD", record_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NETMAIL_TEST_RECORD");
    FrameTest::TearDown();
  }
  void Install(const std::string& path) {
    std::filesystem::copy_file(testing_support::BinaryPath("testprogs/record_args"), path,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string Recorded() { return testing_support::ReadWholeFile(record_); }
  std::string record_;
};

TEST_F(RunProgramTest, NetworkDirectoryFirstWithExtensionsAndHandshakeInMode1) {
  Install(dir_ + "PREP.EXE");
  // The bare name "prep" finds PREP.EXE in the network directory; the double blank keeps an empty
  // argument, and mode 1 adds the run's handshake argument last.
  EXPECT_EQ(RunProgram("prep  a .0", 0), 0);
  EXPECT_EQ(RunProgram("prep b", 1), 0);
  EXPECT_EQ(Recorded(), "[prep][][a][.0]\n[prep][b][!5A38C35A]\n");
}

TEST_F(RunProgramTest, FallsBackToThePath) {
  const std::string bin = dir_ + "bin/";
  PlatformMakeDirectory(bin);
  Install(bin + "onpath");
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The helper lies only in a new directory put first on PATH, so the network-directory attempt
  // fails and the second attempt finds it; PATH is restored before any check.
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  const int status = RunProgram("onpath 1", 0);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Recorded(), "[onpath][1]\n");
}

TEST_F(RunProgramTest, NothingToRunIsNegative) {
  EXPECT_LT(RunProgram("no_such_program_anywhere x", 0), 0);
  // An empty line still splits into one empty argument, which names no program, so nothing runs
  // and nothing is recorded.
  EXPECT_LT(RunProgram("", 0), 0);
  EXPECT_EQ(Recorded(), "");
}

TEST_F(RunProgramTest, LogIsClosedSoTheChildCanWriteIt) {
  LogLine("before\r\n");
  // Nothing of mailsort holds the log while a child runs.
  Install(dir_ + "prep");
  RunProgram("prep", 0);
  OpenRequest deny_all;
  deny_all.access = Access::kReadWrite;
  deny_all.sharing = Sharing::kDenyAll;
  OpenError error = OpenError::kNone;
  // A deny-all open of the log can succeed right after RunProgram only because LogClose ran before
  // the child started.
  const int handle = PlatformOpen(dir_ + "NETDAT0.LOG", deny_all, &error);
  EXPECT_GE(handle, 1);
  EXPECT_EQ(error, OpenError::kNone);
  PlatformClose(handle);
}

}  // namespace
