/*
 * Tests the status record loader against files built byte by byte. Image fills a StatusImage with
 * a known pattern and puts a version at offset 102 and a bias at 104. The fixture writes that
 * image to STATUS.DAT in a fresh temporary directory and reads it back. Each test then checks what
 * LoadStatusRecord and CountRunInStatus leave in the file and in the loaded image.
 */
#include "meshcalc/analyzer_status.h"

#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

StatusImage Image(uint16_t version, float bias) {
  StatusImage image;
  // i * 7 + 1 gives every offset a known byte. At 108 it is 757, stored as 245, and at 112 it is
  // 785, stored as 17, so both stamp words start nonzero and clearing them shows.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  PutU16(image.data() + 102, version);
  PutF32(image.data() + 104, bias);
  return image;
}

class StatusRecordTest : public testing::Test {
 protected:
  void Write(const StatusImage& image) {
    testing_support::WriteWholeFile(
        path_, std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  }
  StatusImage Read() {
    const std::string bytes = testing_support::ReadWholeFile(path_);
    StatusImage image{};
    EXPECT_EQ(bytes.size(), image.size());
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
  }
  std::string dir_ = PlatformMakeTempDirectory();
  std::string path_ = dir_ + "STATUS.DAT";
  ~StatusRecordTest() override { PlatformRemoveTree(dir_); }
};

TEST_F(StatusRecordTest, UpgradeByVersion) {
  struct Case {
    uint16_t version;
    float expected_bias;
    bool stamps_cleared;
  } cases[] = {{20, 0.5f, true}, {34, 0.5f, true}, {40, 0.25f, false}, {0xFFFF, 0.25f, false}};
  for (const Case& c : cases) {
    const StatusImage before = Image(c.version, 0.25f);
    Write(before);
    StatusImage loaded{};
    ASSERT_TRUE(LoadStatusRecord(dir_ + "status.dat", 0.5f, &loaded));
    const StatusImage after = Read();
    EXPECT_EQ(loaded, after);
    EXPECT_EQ(StatusVersion(after), 35);
    EXPECT_EQ(StatusBias(after), c.expected_bias) << c.version;
    EXPECT_EQ(GetU32(after.data() + 108) == 0 && GetU32(after.data() + 112) == 0,
              c.stamps_cleared);
    EXPECT_EQ(after[116], 0x00);
    EXPECT_EQ(after[117], 0x00);
    EXPECT_EQ(after[118], 0x40);
    EXPECT_EQ(after[119], 0x40);
    // Only bytes 102 to 119 may change; every other byte must still hold the fill pattern.
    for (size_t i = 0; i < after.size(); ++i) {
      if (i >= 102 && i < 120) continue;
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
}

TEST_F(StatusRecordTest, VersionThirtyFiveIsLeftAlone) {
  const StatusImage before = Image(35, 0.125f);
  Write(before);
  StatusImage loaded{};
  ASSERT_TRUE(LoadStatusRecord(path_, 0.5f, &loaded));
  EXPECT_EQ(loaded, before);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(StatusBias(loaded), 0.125f);
}

TEST_F(StatusRecordTest, MissingFileAndTheChangeCounter) {
  StatusImage loaded{};
  EXPECT_FALSE(LoadStatusRecord(path_, 0.5f, &loaded));
  // With no file, counting a run must not create one.
  CountRunInStatus(path_);
  EXPECT_FALSE(PlatformFileExists(path_));

  StatusImage image = Image(35, 0.001f);
  image[66] = 255;
  Write(image);
  CountRunInStatus(path_);
  StatusImage after = Read();
  // Byte 66 counts runs and wraps, so 255 becomes 0 and then 1, and no other byte is touched.
  EXPECT_EQ(after[66], 0);
  CountRunInStatus(path_);
  after = Read();
  EXPECT_EQ(after[66], 1);
  after[66] = image[66];
  EXPECT_EQ(after, image);
}

}  // namespace
