/*
 * Tests the received-file writers against real files. It covers replacement under the stored
 * letter case, the temporary name, a full disk imitated with a file-size limit, append rollback
 * and undo, and a target held open by another handle. FileSizeLimit lowers the process's file-size
 * limit for one scope and restores it afterwards.
 */
#include "mailsort/updates/received_writes.h"

#include <signal.h>
#include <sys/resource.h>

#include "common/file_routines.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

// While alive, files of this process cannot grow past limit bytes: a write
// beyond it fails as on a full disk.
class FileSizeLimit {
 public:
  // Saves the current limit first, then lowers only the soft limit.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // With SIGXFSZ ignored, a write past the limit fails or comes up short instead of killing the
    // test process.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // Restores the limit and the previous signal handler in reverse order of setup.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

using ReceivedWritesTest = UpdatesTest;

TEST_F(ReceivedWritesTest, ReplacementTakesTheStoredSpellingAndLeavesNoTemporaryFile) {
  WriteNet("bbslist.a05", std::string(5000, 'o'));
  // The stored spelling is lower case and the request is upper case. The replacement keeps
  // "bbslist.a05" and leaves no second file.
  ASSERT_EQ(ReplaceFileContent(Net("BBSLIST.A05"), "new part"), WriteOutcome::kWritten);
  EXPECT_EQ(NetFiles(), std::vector<std::string>{"bbslist.a05"});
  EXPECT_EQ(ReadNet("bbslist.a05"), "new part");

  // Replacing a file that does not exist creates it under the given spelling, even with empty
  // content.
  ASSERT_EQ(ReplaceFileContent(Net("CONNECT.A05"), ""), WriteOutcome::kWritten);
  EXPECT_EQ(NetFiles(), (std::vector<std::string>{"CONNECT.A05", "bbslist.a05"}));
  EXPECT_EQ(ReadNet("CONNECT.A05"), "");
}

TEST_F(ReceivedWritesTest, TemporaryNameIsOneNoProgramScansFor) {
  const std::string temp = ReplacementTempPath("/n/", 7);
  EXPECT_EQ(temp, "/n/~RCV007.TMP");
  for (const char* pattern : {"S*.NET", "Z*.NET", "N*.NET", "DEAD.NET", "P1-*", "*.NET", "*.ZIP"}) {
    // substr(3) strips "/n/", so each pattern is matched against "~RCV007.TMP" alone.
    EXPECT_FALSE(WildcardMatch(pattern, temp.substr(3))) << pattern;
  }
}

TEST_F(ReceivedWritesTest, FullDiskKeepsTheStoredFileWhole) {
  WriteNet("SUBS.LST", "old list");
  {
    FileSizeLimit limit(4096);
    // The 10000-byte replacement cannot fit under the 4096-byte limit.
    EXPECT_EQ(ReplaceFileContent(Net("SUBS.LST"), std::string(10000, 'n')),
              WriteOutcome::kFailed);
  }
  EXPECT_EQ(ReadNet("SUBS.LST"), "old list");
  // The failed replacement leaves no temporary file beside SUBS.LST.
  EXPECT_EQ(NetFiles(), std::vector<std::string>{"SUBS.LST"});
}

TEST_F(ReceivedWritesTest, FailedAppendIsCutBackOrRemoved) {
  WriteNet("VARNNEWS.NET", std::string(3000, 'a'));
  {
    FileSizeLimit limit(4096);
    // 3000 stored plus 2000 appended bytes pass 4096, so the append fails and the file is cut back
    // to 3000.
    EXPECT_EQ(AppendToFile(Net("VARNNEWS.NET"), std::string(2000, 'b')), WriteOutcome::kFailed);
    // A new file whose first write fails is removed again.
    EXPECT_EQ(AppendToFile(Net("EXTERNAL.NET"), std::string(5000, 'c')), WriteOutcome::kFailed);
  }
  EXPECT_EQ(ReadNet("VARNNEWS.NET"), std::string(3000, 'a'));
  EXPECT_FALSE(NetExists("EXTERNAL.NET"));
  // Once the limit is lifted, an append works on the cut-back file.
  ASSERT_EQ(AppendToFile(Net("VARNNEWS.NET"), "more"), WriteOutcome::kWritten);
  EXPECT_EQ(ReadNet("VARNNEWS.NET"), std::string(3000, 'a') + "more");
}

TEST_F(ReceivedWritesTest, UndoTakesBackOneAppend) {
  WriteNet("SUBS.INF", "first\r\n");
  UndoableAppend kept = AppendUndoable(Net("SUBS.INF"), "second\r\n");
  UndoableAppend created = AppendUndoable(Net("NEWFILE.NET"), "x");
  ASSERT_EQ(kept.outcome, WriteOutcome::kWritten);
  ASSERT_EQ(ReadNet("SUBS.INF"), "first\r\nsecond\r\n");
  UndoAppend(kept);
  UndoAppend(created);
  EXPECT_EQ(ReadNet("SUBS.INF"), "first\r\n");
  EXPECT_FALSE(NetExists("NEWFILE.NET"));
}

TEST_F(ReceivedWritesTest, LockedStoredFileIsNotReplaced) {
  WriteNet("CATEG.NET", "old");
  // holder keeps CATEG.NET open, so both the replacement and the append are refused at open.
  const int holder = ShareOpen(Net("CATEG.NET"), ShareExtra::kExisting);
  ASSERT_GE(holder, 1);
  EXPECT_EQ(ReplaceFileContent(Net("CATEG.NET"), "new"), WriteOutcome::kNotOpened);
  EXPECT_EQ(AppendToFile(Net("CATEG.NET"), "new"), WriteOutcome::kNotOpened);
  CloseFile(holder);
  EXPECT_EQ(ReadNet("CATEG.NET"), "old");
  EXPECT_EQ(NetFiles(), std::vector<std::string>{"CATEG.NET"});
  EXPECT_EQ(WriteFailureCause(WriteOutcome::kNotOpened, Net("CATEG.NET")), "cannot open CATEG.NET");
}

}  // namespace
