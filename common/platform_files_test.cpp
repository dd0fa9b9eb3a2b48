/*
 * Exercises the file layer in a fresh temporary directory per test: lookups, deletes, creates and
 * renames under other spellings of a name, backslash paths, sorted wildcard and directory
 * listings, exact stamp copies, flock sharing conflicts, and that exclusive or truncating opens
 * leave existing content alone.
 */
#include "common/platform_files.h"

#include <gtest/gtest.h>

#include "common/testing/installation.h"

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

class PlatformFilesTest : public ::testing::Test {
 protected:
  // The directory ends in '/', so names are appended to dir_ directly; TearDown removes it with
  // everything left in it.
  void SetUp() override { dir_ = PlatformMakeTempDirectory(); }
  void TearDown() override { PlatformRemoveTree(dir_); }
  std::string dir_;
};

TEST_F(PlatformFilesTest, FindsFilesUnderAnySpelling) {
  struct Case {
    const char* created;
    const char* looked_up;
  } cases[] = {{"local.net", "LOCAL.NET"}, {"LOCAL.NET", "local.net"},
               {"Status.Dat", "STATUS.DAT"}};
  // Each case creates, reads and deletes under opposite spellings and leaves the directory empty
  // again, so the cases cannot see each other's files.
  for (const Case& c : cases) {
    WriteWholeFile(dir_ + c.created, "x");
    EXPECT_TRUE(PlatformFileExists(dir_ + c.looked_up)) << c.looked_up;
    EXPECT_EQ(ReadWholeFile(dir_ + c.looked_up), "x");
    EXPECT_TRUE(PlatformDelete(dir_ + c.looked_up));
    EXPECT_FALSE(PlatformFileExists(dir_ + c.created));
  }
}

TEST_F(PlatformFilesTest, CreateReusesAnExistingCaseVariant) {
  WriteWholeFile(dir_ + "p1-2.001", "old");
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.create = true;
  OpenError error;
  // Creating under another spelling opens the existing file, so the directory keeps one entry
  // under its first name.
  const int handle = PlatformOpen(dir_ + "P1-2.001", request, &error);
  ASSERT_GE(handle, 1);
  PlatformSeek(handle, 0, 2);
  PlatformWrite(handle, "new", 3);
  PlatformClose(handle);
  EXPECT_EQ(PlatformFindFiles(dir_, "*"), std::vector<std::string>{"p1-2.001"});
  EXPECT_EQ(ReadWholeFile(dir_ + "p1-2.001"), "oldnew");
}

TEST_F(PlatformFilesTest, ExclusiveCreateNeverTouchesAnExistingFile) {
  WriteWholeFile(dir_ + "1a2b", "stored text");
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  request.create = true;
  request.exclusive = true;
  request.truncate = true;
  // Both spellings must fail with kExists although truncate is set; the stored text afterwards
  // proves nothing was cut.
  for (const char* name : {"1a2b", "1A2B"}) {
    OpenError error = OpenError::kNone;
    EXPECT_EQ(PlatformOpen(dir_ + name, request, &error), -1) << name;
    EXPECT_EQ(error, OpenError::kExists) << name;
  }
  EXPECT_EQ(ReadWholeFile(dir_ + "1a2b"), "stored text");
  OpenError error = OpenError::kNone;
  const int handle = PlatformOpen(dir_ + "1a2c", request, &error);
  ASSERT_GE(handle, 1);
  EXPECT_EQ(PlatformWrite(handle, "new", 3), 3);
  PlatformClose(handle);
  EXPECT_EQ(ReadWholeFile(dir_ + "1a2c"), "new");
  // A missing parent directory gives kNotFound, not kExists.
  EXPECT_EQ(PlatformOpen(dir_ + "nowhere/1a2d", request, &error), -1);
  EXPECT_EQ(error, OpenError::kNotFound);
}

TEST_F(PlatformFilesTest, BackslashIsADirectorySeparator) {
  PlatformMakeDirectory(dir_ + "detail");
  // The backslash makes this the file 12.RSP inside detail, read back under other spellings of
  // both parts.
  WriteWholeFile(dir_ + "detail\\12.RSP", "r");
  EXPECT_EQ(ReadWholeFile(dir_ + "DETAIL/12.rsp"), "r");
}

TEST_F(PlatformFilesTest, WildcardSearchIgnoresCaseAndSortsByName) {
  for (const char* name : {"s12.net", "S3.NET", "SX.NET", "A1.NET", "s1.txt"}) {
    WriteWholeFile(dir_ + name, "");
  }
  PlatformMakeDirectory(dir_ + "S9.NET");  // directories are not files
  // Byte order puts upper case before lower case, so S3 and SX precede s12; A1.NET, s1.txt and the
  // directory S9.NET are left out.
  EXPECT_EQ(PlatformFindFiles(dir_, "S*.NET"),
            (std::vector<std::string>{"S3.NET", "SX.NET", "s12.net"}));
}

// Subdirectories are listed without the files beside them, under any
// spelling of the directory, and nothing for a directory that is missing.
TEST_F(PlatformFilesTest, ListsSubdirectoriesAlone) {
  for (const char* name : {"EMAIL", "Sub2", "a"}) PlatformMakeDirectory(dir_ + name);
  WriteWholeFile(dir_ + "EMAIL.DAT", "");
  WriteWholeFile(dir_ + "Sub2/inside", "");
  PlatformMakeDirectory(dir_ + "Sub2/deeper");
  const std::string spelled = dir_.substr(0, dir_.size() - 1);
  EXPECT_EQ(PlatformFindDirectories(dir_), (std::vector<std::string>{"EMAIL", "Sub2", "a"}));
  EXPECT_EQ(PlatformFindDirectories(spelled), (std::vector<std::string>{"EMAIL", "Sub2", "a"}));
  // Only deeper is listed, not the file beside it, and the directory is found as sub2 with a
  // backslash ending.
  EXPECT_EQ(PlatformFindDirectories(dir_ + "sub2\\"), std::vector<std::string>{"deeper"});
  EXPECT_EQ(PlatformFindDirectories(dir_ + "missing/"), std::vector<std::string>{});
}

// A '?' must match exactly one byte, so "?1.NET" rejects "1.NET"; the pattern's last literal must
// end the name, so "S1.NETX" fails.
TEST(WildcardMatchTest, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"S*.NET", "S.NET", true},     {"S*.NET", "s812.net", true},
               {"S*.NET", "XS1.NET", false},  {"N*.NET", "NNALL.NET", true},
               {"?1.NET", "A1.NET", true},    {"?1.NET", "1.NET", false},
               {"*", "", true},               {"S*.NET", "S1.NETX", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(PlatformFilesTest, RenameNeverReplaces) {
  WriteWholeFile(dir_ + "a", "A");
  WriteWholeFile(dir_ + "p1-2-0.net", "B");
  // The target exists under another spelling, so nothing is renamed and its content stays B.
  EXPECT_EQ(PlatformRenameNoReplace(dir_ + "a", dir_ + "P1-2-0.NET"),
            RenameResult::kTargetExists);
  EXPECT_EQ(ReadWholeFile(dir_ + "p1-2-0.net"), "B");
  EXPECT_EQ(PlatformRenameNoReplace(dir_ + "A", dir_ + "P1-2-1.NET"), RenameResult::kDone);
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-2-1.NET"), "A");
  // A missing source gives kFailed, kept apart from an existing target.
  EXPECT_EQ(PlatformRenameNoReplace(dir_ + "missing", dir_ + "x"), RenameResult::kFailed);
}

TEST_F(PlatformFilesTest, StampCopiesExactly) {
  WriteWholeFile(dir_ + "from", "1");
  WriteWholeFile(dir_ + "to", "2");
  FileStamp stamp{1234567890, 123456789};
  // Set under FROM and copied onto TO, so both ends go through the spelling lookup; the
  // nanoseconds must survive too.
  ASSERT_TRUE(PlatformSetStamp(dir_ + "FROM", stamp));
  ASSERT_TRUE(PlatformCopyStamp(dir_ + "from", dir_ + "TO"));
  FileStamp copied;
  ASSERT_TRUE(PlatformGetStamp(dir_ + "to", &copied));
  EXPECT_EQ(copied.seconds, 1234567890);
  EXPECT_EQ(copied.nanoseconds, 123456789);
}

TEST_F(PlatformFilesTest, LocksFollowTheSharingModes) {
  WriteWholeFile(dir_ + "f", "data");
  // Aggregate order is access, sharing, create, truncate; the later fields keep their defaults.
  OpenRequest all{Access::kReadWrite, Sharing::kDenyAll, false, false};
  OpenRequest read{Access::kRead, Sharing::kDenyWrite, false, false};
  OpenRequest none{Access::kRead, Sharing::kDenyNone, false, false};
  OpenError error;
  const int reader = PlatformOpen(dir_ + "f", read, &error);
  ASSERT_GE(reader, 1);
  const int second_reader = PlatformOpen(dir_ + "f", read, &error);
  EXPECT_GE(second_reader, 1) << "a deny-write reader admits another reader";
  // The shared locks held by the readers block the exclusive lock a deny-all open needs.
  EXPECT_LT(PlatformOpen(dir_ + "f", all, &error), 0);
  EXPECT_EQ(error, OpenError::kDenied) << "a reader blocks a deny-all writer";
  PlatformClose(reader);
  PlatformClose(second_reader);
  const int writer = PlatformOpen(dir_ + "f", all, &error);
  ASSERT_GE(writer, 1);
  EXPECT_LT(PlatformOpen(dir_ + "f", read, &error), 0);
  EXPECT_EQ(error, OpenError::kDenied);
  // A deny-none open takes no lock, so it gets in even beside the deny-all writer.
  const int shared = PlatformOpen(dir_ + "f", none, &error);
  EXPECT_GE(shared, 1) << "deny-none opens take no lock";
  PlatformClose(shared);
  PlatformClose(writer);
  EXPECT_LT(PlatformOpen(dir_ + "missing", read, &error), 0);
  EXPECT_EQ(error, OpenError::kNotFound);
}

TEST_F(PlatformFilesTest, CreateTruncatesOnlyOnceTheLockIsHeld) {
  WriteWholeFile(dir_ + "f", "keep");
  OpenRequest reader{Access::kRead, Sharing::kDenyWrite, false, false};
  // Both create and truncate are set, yet the open must fail on the reader's shared lock before
  // anything is cut.
  OpenRequest truncating{Access::kReadWrite, Sharing::kDenyAll, true, true};
  OpenError error;
  const int held = PlatformOpen(dir_ + "f", reader, &error);
  EXPECT_LT(PlatformOpen(dir_ + "f", truncating, &error), 0);
  PlatformClose(held);
  // "keep" intact shows truncation waits for the lock rather than happening at open.
  EXPECT_EQ(ReadWholeFile(dir_ + "f"), "keep");
}

}  // namespace
