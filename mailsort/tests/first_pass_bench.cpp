// Times the first pass over LOCAL.NET-like packets of growing size, to show
// that checking a packet costs one small read per message and grows
// linearly with the message count. Not a test; run by hand:
//   build/bin/first_pass_bench [messages]   (default 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "mailsort/local_packet.h"

namespace {

// Builds a packet of count messages, each an encoded header followed by its body. Body sizes run
// from 40 to 439 bytes (40 + i % 400), so i = 401 gives 41. Every third message, where i % 3 == 0,
// gets main type 3 and the rest get 2. Users and systems cycle, so neighbouring headers differ.
std::string BuildBenchPacket(uint32_t count) {
  std::string packet;
  uint8_t header[kHeaderSize];
  for (uint32_t i = 0; i < count; ++i) {
    NetMessageHeader h;
    h.to_system = 1;
    h.to_user = static_cast<uint16_t>(1 + i % 100);
    h.from_system = static_cast<uint16_t>(2 + i % 50);
    h.from_user = static_cast<uint16_t>(1 + i % 7);
    h.main_type = (i % 3 == 0) ? 3 : 2;
    h.timestamp = 800000000 + i;
    const std::string body(40 + i % 400, 'b');
    // The length has to match the body so that FirstPass can step from one header to the next.
    h.length = static_cast<uint32_t>(body.size());
    EncodeHeader(h, header);
    packet.append(reinterpret_cast<const char*>(header), kHeaderSize);
    packet += body;
  }
  return packet;
}

}  // namespace

int main(int argc, char** argv) {
  // Sizes start at total / 8 and double while they stay within total. For 100000 that gives 12500,
  // 25000, 50000 and 100000. The count > 0 test ends the loop when total is below 8, because
  // doubling a zero count would never end it.
  const uint32_t total = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 100000;
  const std::string directory = PlatformMakeTempDirectory();
  SetLogDirectory(directory);
  const std::string path = directory + "LOCAL.NET";
  std::printf("%10s %12s %12s %10s %14s\n", "messages", "bytes", "header reads", "ms",
              "ns per message");
  for (uint32_t count = total / 8; count <= total && count > 0; count *= 2) {
    const std::string packet = BuildBenchPacket(count);
    // The file is truncated for each size, so no bytes from a bigger earlier packet stay behind.
    int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
    PlatformWrite(handle, packet.data(), packet.size());
    double best_ms = 1e30;
    FirstPassResult result;
    // The best of five rounds is kept to damp timing noise. Each round gets a fresh DispatchState.
    // The printed header_reads comes from the last round.
    for (int round = 0; round < 5; ++round) {
      DispatchState state;
      const auto start = std::chrono::steady_clock::now();
      result = FirstPass(handle, &state);
      const auto stop = std::chrono::steady_clock::now();
      const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
      if (ms < best_ms) best_ms = ms;
    }
    handle = CloseFile(handle);
    std::printf("%10u %12zu %12u %10.2f %14.1f\n", count, packet.size(), result.header_reads,
                best_ms, best_ms * 1e6 / count);
  }
  PlatformRemoveTree(directory);
  return 0;
}
