// The packet window against plain positioned reads of the same file: random
// reads (past the end, across the window's edge, larger than the window)
// and writes through the window, on random files.
#include "mailsort/packet_window.h"

#include <random>

#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "mailsort/frame_test_support.h"

namespace {

using PacketWindowTest = FrameTest;

TEST_F(PacketWindowTest, ReadsMatchPlainReadsOnRandomFilesAndWrites) {
  std::mt19937 random(8086);
  for (int round = 0; round < 12; ++round) {
    // Every third round runs under a budget too small for any window.
    SetBufferLimitForTesting(round % 3 == 2 ? 64 : kDefaultBufferLimit);
    std::string bytes(random() % (3 * kPacketWindowSize), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    testing_support::WriteWholeFile(dir_ + "LOCAL.NET", bytes);
    const int handle = ShareOpen(dir_ + "LOCAL.NET");
    ASSERT_GE(handle, 1);
    PacketWindow window = OpenPacketWindow(handle, bytes.size());
    int64_t offset = 0;
    for (int step = 0; step < 400; ++step) {
      // Mostly walking forward as the passes do, sometimes jumping.
      const uint32_t kind = random() % 10;
      if (kind == 0) offset = random() % (bytes.size() + 100);
      size_t count = random() % 2000;
      if (kind == 1) count = random() % (kPacketWindowSize + 5000);
      if (kind == 2) {
        std::string data(1 + random() % 64, '\0');
        for (char& c : data) c = static_cast<char>(random());
        const int64_t at = random() % (bytes.size() + 64);
        ASSERT_EQ(PacketWindowWrite(&window, at, data.data(), data.size()),
                  static_cast<int64_t>(data.size()));
        continue;
      }
      std::string got(count, '\x55');
      std::string want(count, '\x55');
      const int64_t n = PacketWindowRead(&window, offset, got.data(), count);
      const int64_t expected = PlatformReadAt(handle, offset, want.data(), count);
      ASSERT_EQ(n, expected) << "round " << round << " step " << step;
      ASSERT_TRUE(got == want) << "round " << round << " step " << step;
      offset += static_cast<int64_t>(count);
    }
    CloseFile(handle);
  }
}

}  // namespace
