// Routing throughput: messages per second from claimed packets to S files,
// syncs on. Each round claims and routes 10 outbound packets of 20,000
// e-mails (about 100 bytes each) addressed to 200 systems behind 8 directly
// called ones, in a fresh directory; the median of the rounds is quoted.
//
//   netxfer_route_bench [rounds]   (default 7)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/net_message.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"
#include "netxfer/route/route_run.h"

namespace {

constexpr int kPackets = 10;
constexpr int kPerPacket = 20000;
constexpr uint16_t kThisSystem = 1;
constexpr int kDirect = 8;
constexpr int kSystems = 200;

// Every system @2..@201 is reached through one of the eight systems @2..@9, chosen as 2 + s % 8.
// For example, @13 goes through 2 + 5 = @7, and @2 itself through @4.
RouteTable BenchTable() {
  RouteTable table;
  table.this_system = kThisSystem;
  table.hop[kThisSystem] = kThisSystem;
  for (int s = 2; s < 2 + kSystems; ++s) table.hop[s] = 2 + (s % kDirect);
  return table;
}

// Builds one packet of 20,000 messages that differ only in destination and timestamp. The
// destination cycles through all 200 systems, for example message 205 of packet 0 goes to 2 + 205
// % 200 = @7.
std::string BenchPacket(int packet) {
  std::string bytes;
  // The body is 70 bytes: a 5-byte title, a NUL, 14 bytes of sender and date lines, and 50 filler
  // bytes. The header length below is taken from it.
  const std::string body = std::string("Title") + '\0' + "Sender\r\nDate\r\n" + std::string(50, 'x');
  for (int i = 0; i < kPerPacket; ++i) {
    NetMessageHeader h;
    h.to_system = static_cast<uint16_t>(2 + (packet * kPerPacket + i) % kSystems);
    h.to_user = 1;
    h.from_system = kThisSystem;
    h.from_user = 1;
    h.main_type = 2;
    h.timestamp = static_cast<uint32_t>(i);
    h.length = static_cast<uint32_t>(body.size());
    bytes += EncodeMessage(h, {}, body);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMailsort);
  // The round count comes from the first argument, raised to at least 1; a non-number makes atoi
  // return 0, which becomes 1. Without an argument the count is 7.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const RouteTable table = BenchTable();
  std::vector<std::string> packets;
  // Packets are encoded once, before any round, so encoding time is never inside the timed span.
  for (int p = 0; p < kPackets; ++p) packets.push_back(BenchPacket(p));
  std::vector<double> rates;
  for (int round = 0; round < rounds; ++round) {
    // Each round gets a new directory, so S files from an earlier round never add to this round's
    // appends.
    const std::string dir = PlatformMakeTempDirectory();
    SetLogDirectory(dir);
    for (int p = 0; p < kPackets; ++p) {
      testing_support::WriteFileInPieces(dir + Format("P1-2-%d.NET", p), packets[p]);
    }
    // Only RouteNetwork is timed; writing the packets before it and removing the tree after it are
    // not.
    const int64_t start = MonotonicMicroseconds();
    const RouteOutcome outcome = RouteNetwork(dir, table);
    const int64_t took = MonotonicMicroseconds() - start;
    PlatformRemoveTree(dir);
    // Any message left unrouted, or a routed count other than 10 × 20,000 = 200,000, ends the
    // bench with status 1. This way no rate is quoted for a partial run.
    if (!outcome.left.empty() || outcome.counts.messages != kPackets * kPerPacket) {
      std::fprintf(stderr, "round %d: routed %u messages, %zu left\n", round,
                   outcome.counts.messages, outcome.left.size());
      return 1;
    }
    // The time is measured in microseconds. For example, 200,000 messages in 2,500,000 µs give
    // 80,000 messages/s.
    const double rate = outcome.counts.messages / (took / 1e6);
    rates.push_back(rate);
    std::printf("round %d: %u messages in %.3f s: %.0f messages/s\n", round,
                outcome.counts.messages, took / 1e6, rate);
  }
  // After sorting, index size / 2 is the middle rate: index 3 of 7. For an even count it is the
  // upper of the two middle rates.
  std::sort(rates.begin(), rates.end());
  std::printf("median: %.0f messages/s over %d rounds (min %.0f, max %.0f)\n",
              rates[rates.size() / 2], rounds, rates.front(), rates.back());
  return 0;
}
