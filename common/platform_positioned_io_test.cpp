/*
 * Opens a ten-byte file and checks that positioned reads return 4, then 2 near the end, then 0 at
 * and past it, without moving the handle from 0; that a two-byte write at 14 pads bytes 10 to 13
 * with zeros, giving 16 bytes; and that a handle below 1 gives -1.
 */
#include "common/platform_positioned_io.h"

#include <gtest/gtest.h>

#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

TEST(PlatformPositionedIoTest, ReadsAndWritesAtOffsetsWithoutMovingThePosition) {
  const std::string dir = PlatformMakeTempDirectory();
  const std::string path = dir + "file";
  testing_support::WriteWholeFile(path, "0123456789");
  const int handle = ShareOpen(path);
  ASSERT_GE(handle, 1);
  char buffer[8] = {};
  EXPECT_EQ(PlatformReadAt(handle, 3, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(PlatformReadAt(handle, 8, buffer, 4), 2);   // short at the end
  EXPECT_EQ(PlatformReadAt(handle, 10, buffer, 4), 0);  // at the end
  EXPECT_EQ(PlatformReadAt(handle, 50, buffer, 4), 0);  // beyond it
  EXPECT_EQ(PlatformSeek(handle, 0, 1), 0) << "the position does not move";
  EXPECT_EQ(PlatformWriteAt(handle, 14, "ab", 2), 2);  // grows with zeros
  CloseFile(handle);
  EXPECT_EQ(testing_support::ReadWholeFile(path), std::string("0123456789\0\0\0\0ab", 16));
  EXPECT_EQ(PlatformReadAt(-1, 0, buffer, 1), -1);
  EXPECT_EQ(PlatformWriteAt(-1, 0, "a", 1), -1);
  PlatformRemoveTree(dir);
}

}  // namespace
