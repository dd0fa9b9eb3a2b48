/*
 * Tests for the shared file routines and the text, date and log helpers beside them. Pure helpers
 * (field splitting, decimal reading, chunked transfer) are checked against tables of cases, and
 * each file test works in a fresh temporary directory that it removes at the end. The sharing
 * tests start a file_tool child that holds a file under a given sharing mode and creates a ready
 * marker once it has it. They then time this process's opens against that holder, shortening the
 * retry wait with SetRetryDelayForTesting. Retry delay, program kind and lock batch time are
 * process-wide, so they are set back to their defaults after the tests that change them.
 */
#include "common/file_routines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "common/platform_process.h"
#include "common/testing/installation.h"

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

TEST(NextFieldTest, SplitsAtBlanksAndTabs) {
  // The blank and the tab between the words are all skipped, so the second field starts right at
  // its first letter.
  char line[] = "first \t second";
  char* next = NextField(line);
  EXPECT_STREQ(line, "first");
  EXPECT_STREQ(next, "second");
  char* end = NextField(next);
  EXPECT_STREQ(next, "second");
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(end, next + 6) << "a single word leaves the result at the string's end";
}

TEST(ReadDecimalTest, Table) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12},        {"  \t\r\n 345x", 345}, {"-17", -17}, {"+8", 8},
               {"abc", 0},        {"", 0},              {"2\r\n", 2}, {"- 5", 0},
               {"4294967297", 1}};
  // Leading blanks and CR/LF are skipped, and reading stops at the first non-digit, so "345x"
  // gives 345. A sign followed by a blank has no digits, so it gives 0. 4294967297 is 2^32 + 1 and
  // wraps in 32 bits to 1.
  for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
  // 65537 is 0x10001, so its low 16 bits are 1.
  EXPECT_EQ(static_cast<uint16_t>(ReadDecimal("65537")), 1) << "16-bit fields keep the low half";
}

TEST(DateTextTest, YearIsCountedFrom1900) {
  LocalTime t;
  t.month = 3;
  t.day = 5;
  t.year = 1995;
  EXPECT_EQ(FormatDateText(t), "03/05/95");
  t.year = 2001;
  // 2001 - 1900 is 101, and it is printed whole rather than cut to two digits.
  EXPECT_EQ(FormatDateText(t), "03/05/101");
}

TEST(DateTextTest, FullTextHasDayMonthZeroPaddedDayTimeYear) {
  // Weekday 6 prints as Sat and 0 as Sun, and the day is zero-padded to "01".
  LocalTime t{.year = 1995, .month = 7, .day = 1, .hour = 8, .minute = 56, .second = 43, .weekday = 6};
  EXPECT_EQ(FullDateText(t), "Sat Jul 01 08:56:43 1995");
  t.year = 2026;
  t.month = 12;
  t.day = 13;
  t.hour = 23;
  t.minute = 5;
  t.second = 9;
  t.weekday = 0;
  EXPECT_EQ(FullDateText(t), "Sun Dec 13 23:05:09 2026");
}

TEST(TicksTest, CountFromMidnight) {
  LocalTime t;
  // A default LocalTime is midnight, which gives zero ticks.
  EXPECT_EQ(TicksSinceMidnight(t), 0u);
  t.hour = 1;
  EXPECT_EQ(TicksSinceMidnight(t), 65543u);  // 3600 s * 18.2065 ticks/s
  t.hour = 23;
  t.minute = 59;
  t.second = 59;
  EXPECT_EQ(TicksSinceMidnight(t), 1573021u);
}

TEST(BlockTransferTest, MovesChunksOf61440) {
  std::vector<uint32_t> chunks;
  // The callback reports every chunk as fully moved, so the loop runs until the whole total is
  // done.
  const uint32_t done = ChunkedTransfer(200000, [&](uint32_t, uint32_t n) {
    chunks.push_back(n);
    return static_cast<int64_t>(n);
  });
  EXPECT_EQ(done, 200000u);
  // 200000 = 3 × 61440 (184320) + 15680: three full chunks, then the remainder.
  EXPECT_EQ(chunks, (std::vector<uint32_t>{61440, 61440, 61440, 15680}));
}

TEST(BlockTransferTest, StopsAfterAShortOrFailedChunk) {
  int calls = 0;
  // The first chunk moves only 100 of its 61440 bytes. Being short, it ends the transfer, so the
  // callback is called once and 100 is returned.
  EXPECT_EQ(ChunkedTransfer(200000, [&](uint32_t, uint32_t) { return ++calls == 1 ? 100 : 0; }),
            100u);
  EXPECT_EQ(calls, 1);
  // A failure on the first chunk counts as nothing moved.
  EXPECT_EQ(ChunkedTransfer(70000, [](uint32_t, uint32_t) { return -1; }), 0u);
}

TEST(BlockTransferTest, ReadsAndWritesAFile) {
  const std::string dir = PlatformMakeTempDirectory();
  std::vector<char> data(150000);
  // Non-constant contents, so the comparison at the end checks the bytes and not only the length.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  int handle = ShareOpen(dir + "big", ShareExtra::kCreateTruncate);
  ASSERT_GE(handle, 1);
  // 1000 × 150 = 150000 bytes, moved as chunks of 61440, 61440 and 27120.
  EXPECT_EQ(BlockTransfer(handle, data.data(), 1000, 150, true), 150000u);
  handle = CloseFile(handle);
  EXPECT_EQ(handle, -1);
  std::vector<char> back(150000 + 10);
  // Opened under an upper-case spelling of the name it was created with; the open finds it under
  // either spelling.
  handle = ReadOnlyOpen(dir + "BIG");
  // The read asks for 10 bytes past the end. The third chunk requests 150010 - 122880 = 27130
  // bytes and gets 27120, a short chunk, so 150000 is returned.
  EXPECT_EQ(BlockTransfer(handle, back.data(), 1, 150010, false), 150000u);
  CloseFile(handle);
  EXPECT_EQ(0, memcmp(data.data(), back.data(), data.size()));
  PlatformRemoveTree(dir);
}

TEST(LoadTextFileTest, WholeFileOrNothing) {
  const std::string dir = PlatformMakeTempDirectory();
  EXPECT_FALSE(LoadTextFile(dir + "missing").has_value());
  const std::string big(70000, 'a');  // beyond 64 KB nothing is cut
  WriteWholeFile(dir + "eprogs.net", big);
  // Written under a lower-case name and read under an upper-case one.
  const auto text = LoadTextFile(dir + "EPROGS.NET");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, big);
  // The byte after the text is the string's terminator, so the text can also be read as a C
  // string.
  EXPECT_EQ(text->c_str()[text->size()], '\0');
  PlatformRemoveTree(dir);
}

// A table that is missing is empty; one that is there but cannot be read is
// noted, so that a run does not take it for an empty one.
TEST(LoadTableFileTest, UnreadableTableIsToldFromAMissingOne) {
  const std::string dir = PlatformMakeTempDirectory();
  // The list of unread tables is process-wide and only grows, so the test counts from its size on
  // entry.
  const size_t noted_before = TablesNotRead().size();
  // A missing table counts as empty, not unreadable, so nothing is noted.
  EXPECT_FALSE(LoadTableFile(dir + "KILL.NET").has_value());
  EXPECT_EQ(TablesNotRead().size(), noted_before);
  WriteWholeFile(dir + "kill.net", "9 40\r\n");
  EXPECT_EQ(LoadTableFile(dir + "KILL.NET"), std::optional<std::string>("9 40\r\n"));
  // A directory under the table's name exists but cannot be read as a file, which is the case that
  // must be noted.
  PlatformMakeDirectory(dir + "SUBS.XTR");  // cannot be read as a file
  EXPECT_FALSE(LoadTableFile(dir + "SUBS.XTR").has_value());
  ASSERT_EQ(TablesNotRead().size(), noted_before + 1);
  EXPECT_EQ(TablesNotRead().back(), dir + "SUBS.XTR");
  PlatformRemoveTree(dir);
}

// Another process holds a file; this process opens it.
class SharingAcrossProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PlatformMakeTempDirectory();
    WriteWholeFile(dir_ + "held.dat", "held");
  }
  void TearDown() override {
    // Reaps the holder child, whether it was killed or ran out its hold time.
    WaitChild(holder_);
    // Puts the process-wide settings back to mailsort with the default 100 ms wait for the next
    // test.
    SetRetryDelayForTesting(100);
    SetProgramKind(ProgramKind::kMailsort);
    PlatformRemoveTree(dir_);
  }
  // Starts the holder and waits until it has the file.
  void Hold(const char* mode, int milliseconds, const std::string& name = "held.dat") {
    // file_tool hold keeps the file open under the given sharing mode for the given milliseconds,
    // and creates the ready file once it holds it.
    holder_ = StartChild(testing_support::BinaryPath("file_tool"),
                         {"file_tool", "hold", dir_ + name, mode,
                          std::to_string(milliseconds), dir_ + "ready"},
                         {});
    ASSERT_GT(holder_, 0);
    // Polls for the ready marker for up to 500 × 10 ms, about 5 s.
    for (int i = 0; i < 500 && !PlatformFileExists(dir_ + "ready"); ++i) SleepMilliseconds(10);
    ASSERT_TRUE(PlatformFileExists(dir_ + "ready"));
  }
  std::string dir_;
  int holder_ = -1;
};

TEST_F(SharingAcrossProcessesTest, ShareOpenGivesUpAfter501Attempts) {
  // The holder keeps the file longer than the whole retry run lasts, so every attempt is denied.
  Hold("all", 20000);
  SetRetryDelayForTesting(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_LT(ShareOpen(dir_ + "held.dat"), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // 501 attempts mean 500 waits of at least 1 ms each, hence at least 500 ms in all.
  EXPECT_EQ(LastOpenAttempts(), 501);
  EXPECT_GE(elapsed, std::chrono::milliseconds(500)) << "waits between the attempts";
  KillChild(holder_);
}

TEST_F(SharingAcrossProcessesTest, MeshcalcShareOpenDoesNotWait) {
  // A deny-write holder is enough to refuse a read/write open.
  Hold("write", 20000);
  SetProgramKind(ProgramKind::kMeshcalc);
  // With 1000 ms between attempts, mailsort would take about 500 s, so finishing in under 5 s
  // shows that meshcalc does not wait.
  SetRetryDelayForTesting(1000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_LT(ShareOpen(dir_ + "held.dat"), 0);
  EXPECT_EQ(LastOpenAttempts(), 501);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  KillChild(holder_);
}

TEST_F(SharingAcrossProcessesTest, ShareOpenSucceedsOnceTheHolderLetsGo) {
  // The holder lets go after 300 ms. At 5 ms between attempts that takes some tens of attempts,
  // well inside 501.
  Hold("all", 300);
  SetRetryDelayForTesting(5);
  const int handle = ShareOpen(dir_ + "held.dat");
  EXPECT_GE(handle, 1);
  EXPECT_GT(LastOpenAttempts(), 1);
  CloseFile(handle);
}

TEST_F(SharingAcrossProcessesTest, DenyWriteReaderBlocksWriterNotReader) {
  Hold("write", 20000);
  // A deny-write reader can share the file with a deny-write holder, so its first attempt
  // succeeds.
  const int reader = ReadOnlyOpen(dir_ + "held.dat");
  EXPECT_GE(reader, 1);
  EXPECT_EQ(LastOpenAttempts(), 1);
  CloseFile(reader);
  // No wait between attempts, so the 501 denied attempts run quickly.
  SetRetryDelayForTesting(0);
  EXPECT_LT(ShareOpen(dir_ + "held.dat"), 0);
  KillChild(holder_);
}

TEST_F(SharingAcrossProcessesTest, ReadOnlyOpenWaitsForAWriter) {
  // The holder keeps the file deny-all for 1000 ms, and the reader retries at the default 100 ms
  // until it lets go.
  Hold("all", 1000);
  const auto start = std::chrono::steady_clock::now();
  const int reader = ReadOnlyOpen(dir_ + "held.dat");
  EXPECT_GE(reader, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  CloseFile(reader);
}

TEST_F(SharingAcrossProcessesTest, FileExistsWaitsForAWriter) {
  Hold("all", 300);
  SetRetryDelayForTesting(5);
  // More than one attempt shows that the locked file was waited for rather than reported as
  // missing.
  EXPECT_TRUE(FileExists(dir_ + "held.dat"));
  EXPECT_GT(LastOpenAttempts(), 1);
}

// A kept file is free for others between uses; a use (deny-all) or a read
// (deny-write) waits for it as ShareOpen waits for an open.
TEST_F(SharingAcrossProcessesTest, KeptFileGivesUpAfter501AttemptsWhileAnotherHoldsIt) {
  const std::string path = dir_ + "held.dat";
  struct Case {
    const char* what;
    std::function<int(KeptFile*)> use;
    int result;  // kKeptFileLocked, or -1 for any negative value
  } cases[] = {
      {"take", [&](KeptFile* k) { return TakeKeptFile(k, path, ShareExtra::kExisting); }, -1},
      {"peek", [&](KeptFile* k) { return PeekKeptFile(k, path); }, kKeptFileLocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptFile kept;
    // Without a batch, take and release leave the handle open and the lock free, so the use below
    // goes through the kept handle.
    ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
    ReleaseKeptFile(&kept);
    Hold("all", 20000);
    SetRetryDelayForTesting(1);
    const int result = c.use(&kept);
    if (c.result == -1) {
      // A take gives any negative value. A peek must give kKeptFileLocked, which differs from the
      // -1 that sends a caller to its own open.
      EXPECT_LT(result, 0);
    } else {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(LastOpenAttempts(), 501);
    EXPECT_EQ(LastOpenError(), OpenError::kDenied);
    KillChild(holder_);
    WaitChild(holder_);
    // Removes the marker so that the next case's Hold waits for its own holder.
    PlatformDelete(dir_ + "ready");
    CloseKeptFile(&kept);
  }
}

TEST_F(SharingAcrossProcessesTest, KeptFileIsTakenOnceTheHolderLetsGo) {
  KeptFile kept;
  ASSERT_GE(TakeKeptFile(&kept, dir_ + "held.dat", ShareExtra::kExisting), 1);
  ReleaseKeptFile(&kept);
  Hold("all", 300);
  SetRetryDelayForTesting(5);
  // The take retries its lock on the kept handle until the 300 ms holder lets go.
  EXPECT_GE(TakeKeptFile(&kept, dir_ + "held.dat", ShareExtra::kExisting), 1);
  EXPECT_GT(LastOpenAttempts(), 1);
  CloseKeptFile(&kept);
}

// Between two uses another program leaves the file as it is, writes it in
// place, replaces it or deletes it: the second use writes into the file the
// path names then (or finds none).
TEST(KeptFileTest, AFileReplacedOrDeletedBetweenUsesIsOpenedAnew) {
  enum class Change { kNone, kWrittenInPlace, kReplaced, kDeleted };
  struct Case {
    const char* what;
    Change change;
    ShareExtra extra;
    const char* after;  // the file at the path after the second use writes "N" at 0
  } cases[] = {
      {"unchanged", Change::kNone, ShareExtra::kExisting, "Nld"},
      {"written in place", Change::kWrittenInPlace, ShareExtra::kExisting, "Nther"},
      {"replaced by a rename", Change::kReplaced, ShareExtra::kExisting, "New file"},
      {"deleted, created anew", Change::kDeleted, ShareExtra::kCreate, "N"},
      {"deleted, not to be created", Change::kDeleted, ShareExtra::kExisting, nullptr},
  };
  // Writing "N" at offset 0 shows which file the second take's handle names. Left as it is, "old"
  // gives "Nld". Rewritten in place as "other", the same file gives "Nther". A file renamed over
  // the path gives "New file", and a deleted file created anew is empty, so it gives "N".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = PlatformMakeTempDirectory();
    const std::string path = dir + "USER.LST";
    WriteWholeFile(path, "old");
    KeptFile kept;
    ASSERT_GE(TakeKeptFile(&kept, path, c.extra), 1);
    // Without a batch, the release lets the lock go, so the change below happens between two uses.
    ReleaseKeptFile(&kept);
    if (c.change == Change::kWrittenInPlace) WriteWholeFile(path, "other");
    if (c.change == Change::kReplaced) {
      WriteWholeFile(dir + "USER.NEW", "new file");
      ASSERT_TRUE(PlatformRenameReplace(dir + "USER.NEW", path));
    }
    if (c.change == Change::kDeleted) {
      ASSERT_TRUE(PlatformDelete(path));
    }
    const int second = TakeKeptFile(&kept, path, c.extra);
    if (c.after == nullptr) {
      // With kExisting, a deleted file is not created again: the take fails as not found and the
      // path stays empty.
      EXPECT_LT(second, 0);
      EXPECT_EQ(LastOpenError(), OpenError::kNotFound);
      EXPECT_FALSE(PlatformFileExists(path));
    } else {
      ASSERT_GE(second, 1);
      ASSERT_EQ(PlatformWriteAt(second, 0, "N", 1), 1);
      EXPECT_EQ(ReadWholeFile(path), c.after);
    }
    CloseKeptFile(&kept);
    PlatformRemoveTree(dir);
  }
}

// A read through the kept handle takes a deny-write lock: readers may open
// the file beside it, writers may not. Without a kept handle for the path,
// or with the path naming another file now, the caller opens it itself.
TEST(KeptFileTest, PeekReadsThroughTheKeptHandleOrLeavesTheOpenToTheCaller) {
  const std::string dir = PlatformMakeTempDirectory();
  const std::string path = dir + "STATUS.DAT";
  WriteWholeFile(path, "old");
  KeptFile kept;
  // No handle has been opened yet.
  EXPECT_EQ(PeekKeptFile(&kept, path), -1) << "never taken";
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  ReleaseKeptFile(&kept);
  // The kept handle belongs to another path, so the caller must open OTHER.DAT itself.
  EXPECT_EQ(PeekKeptFile(&kept, dir + "OTHER.DAT"), -1) << "another path";

  const int peek = PeekKeptFile(&kept, path);
  // The peek returns the kept handle itself, not a new one.
  ASSERT_EQ(peek, kept.handle);
  char byte = 0;
  EXPECT_EQ(PlatformReadAt(peek, 0, &byte, 1), 1);
  EXPECT_EQ(byte, 'o');
  OpenRequest request;
  request.access = Access::kRead;
  request.sharing = Sharing::kDenyWrite;
  OpenError error = OpenError::kNone;
  const int reader = PlatformOpen(path, request, &error);
  EXPECT_GE(reader, 1) << "a reader gets in beside the peek";
  PlatformClose(reader);
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  // A deny-all open is refused while the peek's deny-write lock stands.
  EXPECT_LT(PlatformOpen(path, request, &error), 1);
  EXPECT_EQ(error, OpenError::kDenied);
  EndPeekKeptFile(&kept);
  const int writer = PlatformOpen(path, request, &error);
  EXPECT_GE(writer, 1) << "the peek's lock is let go";
  PlatformClose(writer);

  WriteWholeFile(dir + "STATUS.NEW", "new");
  // The rename puts a different file under the path.
  ASSERT_TRUE(PlatformRenameReplace(dir + "STATUS.NEW", path));
  EXPECT_EQ(PeekKeptFile(&kept, path), -1) << "replaced";
  EXPECT_LT(kept.handle, 1) << "the old file's handle is closed";
  CloseKeptFile(&kept);
  PlatformRemoveTree(dir);
}

// Whether another process can take the file deny-all right now (it tries
// 501 times without waiting).
bool OtherProcessGetsIn(const std::string& path) {
  const int pid = StartChild(testing_support::BinaryPath("file_tool"),
                             {"file_tool", "shareopen", path, "0"}, {});
  // An exit status of 0 from the child means its open succeeded.
  return pid > 0 && WaitChild(pid) == 0;
}

// Whether a deny-all lock is held on the file: an open of its own (a lock
// on another open file conflicts as another program's would), one try.
bool LockIsHeld(const std::string& path) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  OpenError error = OpenError::kNone;
  const int handle = PlatformOpen(path, request, &error);
  PlatformClose(handle);
  // Only a denial counts; a missing file or any other failure is not taken as a held lock.
  return handle < 1 && error == OpenError::kDenied;
}

// In a lock batch a use's end keeps the lock: other programs are kept out
// until the batch has lasted its time (or every held lock is let go), and
// the next take finds the file as this process left it.
TEST_F(SharingAcrossProcessesTest, LockBatchHoldsTheLockUntilItHasLastedItsTime) {
  const std::string path = dir_ + "held.dat";
  // Locks are held over across uses until the batch has lasted 300 ms.
  SetLockBatchMilliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  KeptFile kept;
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  // The first take found no held-over lock.
  EXPECT_FALSE(kept.continued);
  ReleaseKeptFile(&kept);
  EXPECT_TRUE(LockIsHeld(path)) << "held over into the batch";
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  // The second take found the lock still held from the first use.
  EXPECT_TRUE(kept.continued);
  ReleaseKeptFile(&kept);
  EndOfMessageInBatch();
  // The check runs only while under 250 ms have passed, so a slow machine that has already crossed
  // the 300 ms does not fail it.
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
    EXPECT_TRUE(LockIsHeld(path)) << "the batch has not lasted its time yet";
  }
  // This sleep takes the batch past its 300 ms with no end of message in between.
  SleepMilliseconds(350);
  EXPECT_TRUE(LockIsHeld(path)) << "only the end of a message lets a batch go";
  EndOfMessageInBatch();
  // The end of message finds the 300 ms passed, lets the held lock go and pauses a tenth of that,
  // 30 ms.
  EXPECT_FALSE(LockIsHeld(path)) << "let go once the batch has lasted its time";
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  // No lock was held, so this take is not continued; its release starts holding over again.
  EXPECT_FALSE(kept.continued);
  ReleaseKeptFile(&kept);
  // That release held the lock over, so letting it go reports true.
  EXPECT_TRUE(ReleaseHeldFiles());
  EXPECT_FALSE(ReleaseHeldFiles()) << "nothing is held any more";
  EXPECT_TRUE(OtherProcessGetsIn(path));

  // A batch time of 0 goes back to releasing the lock at the end of every use.
  SetLockBatchMilliseconds(0);
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  ReleaseKeptFile(&kept);
  EXPECT_FALSE(LockIsHeld(path)) << "without batches every use lets go";
  CloseKeptFile(&kept);
}

// A lock this process holds over must not keep its own opens of the file
// waiting: the open lets the held locks go and succeeds at its first try.
TEST_F(SharingAcrossProcessesTest, OwnOpenOfAFileHeldInABatchSucceedsAtOnce) {
  const std::string path = dir_ + "held.dat";
  // A 1000 ms batch would keep the lock held over through the open below unless the open lets it
  // go.
  SetLockBatchMilliseconds(1000);
  KeptFile kept;
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  ReleaseKeptFile(&kept);
  const auto start = std::chrono::steady_clock::now();
  const int handle = ReadOnlyOpen(path);
  EXPECT_GE(handle, 1);
  // One attempt in under 90 ms means no 100 ms retry wait was taken.
  EXPECT_EQ(LastOpenAttempts(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  CloseFile(handle);
  ASSERT_GE(TakeKeptFile(&kept, path, ShareExtra::kExisting), 1);
  EXPECT_FALSE(kept.continued) << "its lock was let go in between";
  CloseKeptFile(&kept);
  EXPECT_FALSE(LockIsHeld(path)) << "closing a held file lets it go";
  // The batch time is process-wide, so it is set back to 0 for the other tests.
  SetLockBatchMilliseconds(0);
}

TEST(LockBatchSettingTest, EnvironmentValues) {
  struct Case {
    const char* value;  // nullptr: not set
    int ms;
  } cases[] = {{nullptr, 10}, {"0", 0},    {"1", 1},   {"25", 25}, {"1000", 1000},
               {"1001", 10},  {"", 10},    {"abc", 10}, {"-5", 10}, {"10ms", 10},
               {"99999", 10}};
  // Only whole numbers from 0 to 1000 are accepted. Values out of range, negative, empty or
  // followed by other text give the default of 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      ::unsetenv("VARN_BATCH_MS");
    } else {
      ::setenv("VARN_BATCH_MS", c.value, 1);
    }
    EXPECT_EQ(LockBatchFromEnvironment(), c.ms);
  }
  ::unsetenv("VARN_BATCH_MS");
}

TEST(ConsoleForCronSettingTest, EnvironmentValues) {
  struct Case {
    const char* value;  // nullptr: not set
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      ::unsetenv("NETMAIL_QUIET");
    } else {
      ::setenv("NETMAIL_QUIET", c.value, 1);
    }
    EXPECT_EQ(ConsoleForCronFromEnvironment(), c.on);
  }
  ::unsetenv("NETMAIL_QUIET");
}

TEST(ShareOpenTest, MissingFileFailsAfterOneAttempt) {
  const std::string dir = PlatformMakeTempDirectory();
  const auto start = std::chrono::steady_clock::now();
  // A missing file ends ShareOpen after its first attempt, with no retry wait.
  EXPECT_LT(ShareOpen(dir + "missing"), 0);
  EXPECT_EQ(LastOpenAttempts(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_LT(ReadOnlyOpen(dir + "missing"), 0);
  EXPECT_EQ(LastOpenAttempts(), 1);
  // FileExists also answers for a missing file at once, with one attempt.
  EXPECT_FALSE(FileExists(dir + "missing"));
  EXPECT_EQ(LastOpenAttempts(), 1);
  const int created = ShareOpen(dir + "new", ShareExtra::kCreate);
  EXPECT_GE(created, 1);
  CloseFile(created);
  // Created as "new" and found under "NEW".
  EXPECT_TRUE(FileExists(dir + "NEW"));
  PlatformRemoveTree(dir);
}

TEST(LogLineTest, AppendsLinesAsGiven) {
  const std::string dir = PlatformMakeTempDirectory();
  // The log directory is process-wide, and both programs write their log there as NETDAT0.LOG.
  SetLogDirectory(dir);
  for (ProgramKind kind : {ProgramKind::kMailsort, ProgramKind::kMeshcalc}) {
    SetProgramKind(kind);
    LogLine("first\r\n");
    LogLine("second\r\n");
    // Each program closes its log, and the second program appends after the first one's lines
    // instead of replacing them.
    LogClose();
  }
  SetProgramKind(ProgramKind::kMailsort);
  EXPECT_EQ(ReadWholeFile(dir + "NETDAT0.LOG"), "first\r\nsecond\r\nfirst\r\nsecond\r\n");
  PlatformRemoveTree(dir);
}

TEST(LogLineTest, NeitherProgramHoldsTheLogBetweenLines) {
  const std::string dir = PlatformMakeTempDirectory();
  SetLogDirectory(dir);
  for (ProgramKind kind : {ProgramKind::kMailsort, ProgramKind::kMeshcalc}) {
    SetProgramKind(kind);
    LogLine("line\r\n");
    // Another writer gets the log at the first attempt, with no close between.
    SetRetryDelayForTesting(0);
    const int other = ShareOpen(dir + "NETDAT0.LOG");
    EXPECT_GE(other, 1);
    EXPECT_EQ(LastOpenAttempts(), 1);
    CloseFile(other);
  }
  SetRetryDelayForTesting(100);
  SetProgramKind(ProgramKind::kMailsort);
  EXPECT_EQ(ReadWholeFile(dir + "NETDAT0.LOG"), "line\r\nline\r\n");
  PlatformRemoveTree(dir);
}

// Another program writes to the log for a while: the line waits for it
// (meshcalc about a second at most) and is then appended whole.
TEST_F(SharingAcrossProcessesTest, LogLineWaitsWhileAnotherWriterHoldsTheLog) {
  // Meshcalc waits long enough for a 300 ms holder but gives up on a 6000 ms one; mailsort also
  // waits out 300 ms.
  struct Case {
    ProgramKind kind;
    int hold_ms;
    bool written;
  } cases[] = {
      {ProgramKind::kMeshcalc, 300, true},
      {ProgramKind::kMailsort, 300, true},
      {ProgramKind::kMeshcalc, 6000, false},
  };
  for (const Case& c : cases) {
    WriteWholeFile(dir_ + "NETDAT0.LOG", "before\r\n");
    // Removes the last case's marker so that Hold waits for this case's holder.
    PlatformDelete(dir_ + "ready");
    Hold("all", c.hold_ms, "NETDAT0.LOG");
    SetLogDirectory(dir_);
    SetProgramKind(c.kind);
    const auto start = std::chrono::steady_clock::now();
    LogLine("waited\r\n");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    SetProgramKind(ProgramKind::kMailsort);
    KillChild(holder_);
    WaitChild(holder_);
    // Marks the holder as reaped so that a later Hold or the TearDown does not wait on the old
    // child again.
    holder_ = -1;
    EXPECT_EQ(ReadWholeFile(dir_ + "NETDAT0.LOG"),
              c.written ? "before\r\nwaited\r\n" : "before\r\n")
        << c.hold_ms;
    // A line that was not written must have waited about a second before giving up, well short of
    // the 6000 ms hold.
    if (!c.written) {
      EXPECT_GE(elapsed, std::chrono::milliseconds(900)) << "waits about a second";
      EXPECT_LT(elapsed, std::chrono::milliseconds(5000)) << "then gives up";
    }
  }
}

}  // namespace
