/*
 * Tests line splitting and the two program-running steps against a helper program that records its
 * arguments. The fixture points NETMAIL_TEST_RECORD at record.txt in the test directory and copies
 * the helper in as "extprog", so each run adds one line of bracketed arguments to that file.
 */
#include "mailsort/child_runs.h"

#include <cstdlib>
#include <filesystem>

#include "mailsort/frame_test_support.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

TEST(TextLinesTest, Table) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"\r\n\r\na b\n\n\rc\r", {"a b", "c"}},
      {"", {}},
      {"\n\r", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLines(c.text), c.lines) << c.text;
}

class ChildRunsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    setenv("NETMAIL_TEST_RECORD", (dir_ + "record.txt").c_str(), 1);
    std::filesystem::copy_file(testing_support::BinaryPath("testprogs/record_args"),
                               dir_ + "extprog");
  }
  void TearDown() override {
    unsetenv("NETMAIL_TEST_RECORD");
    FrameTest::TearDown();
  }
};

TEST_F(ChildRunsTest, PendingExternalProgramsRunWithTheirSpoolFileWhichIsThenDeleted) {
  RunValues& run = CurrentRun();
  run.network_index = 2;
  // Entry 0 is not pending but runs because TEMP0.NET exists; entry 2 is pending with no file and
  // still runs; entry 3 has neither, so it is skipped.
  CurrentMailsort().external_programs = {{"extprog", false, 10, 19}, {"extprog", true, 30, 49},
                           {"extprog", true, 50, 59}, {"extprog", false, 60, 69}};
  WriteWholeFile(dir_ + "TEMP0.NET", "left by a run that was stopped");
  WriteWholeFile(dir_ + "TEMP1.NET", "spooled");
  RunPendingExternalPrograms(run);
  EXPECT_EQ(ReadWholeFile(dir_ + "record.txt"),
            "[extprog][" + dir_ + "TEMP0.NET][.2]\n[extprog][" + dir_ + "TEMP1.NET][.2]\n" +
                "[extprog][" + dir_ + "TEMP2.NET][.2]\n");
  EXPECT_FALSE(PathExists(dir_ + "TEMP0.NET"));
  EXPECT_FALSE(PathExists(dir_ + "TEMP1.NET"));
}

TEST_F(ChildRunsTest, PreprocessorLinesEndAtTheFirstNul) {
  RunValues& run = CurrentRun();
  // The explicit length writes the NUL and the text after it into the file, so only "extprog 1"
  // may run; the network index is left at its default, giving ".0".
  WriteWholeFile(dir_ + "EPREPROC.NET", std::string("extprog 1\r\n\0extprog 2\r\n", 22));
  RunPreprocessors(run);
  EXPECT_EQ(ReadWholeFile(dir_ + "record.txt"), "[extprog][1][.0]\n");
}

}  // namespace
