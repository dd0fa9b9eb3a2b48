// A second process for tests of sharing and numbered renames.
//   file_tool hold <path> <all|write> <milliseconds> <ready-marker>
//       opens path with deny-all or deny-write sharing, creates the marker,
//       holds the file for the given time, exits 0 (1 when it could not open)
//   file_tool finish <directory> <instance> <count>
//       writes and finishes count spool packets one after another
//   file_tool shareopen <path> <delay-ms>
//       ShareOpen as mailsort with the given retry delay; prints the handle
//       sign and exits 0 when the open succeeded, 1 otherwise
//   file_tool loglines <log-directory> <mailsort|meshcalc> <tag> <count> <pause-ms>
//       logs count lines "<tag> line <n> ..." as that program would, pausing
//       between lines, and prints the longest and the total time one line
//       took in microseconds, the lines that had to wait for the log and the
//       most attempts one line made: "<longest> <total> <waited> <attempts>"
//   file_tool bbs <stop-marker> <path> [path ...]
//       acts as a BBS program beside mailsort: every 100 ms opens every path
//       deny-all in turn (each open retried every 100 ms, 501 tries, as a
//       program of the board does), reads from each and closes them, until
//       the marker exists; prints "<accesses> <timeouts> <longest wait ms>
//       <median wait ms> <most attempts>", where a wait runs from an
//       access's first try to its last open
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "hold" && argc == 6) {
    OpenRequest request;
    const bool all = std::string(argv[3]) == "all";
    request.access = all ? Access::kReadWrite : Access::kRead;
    request.sharing = all ? Sharing::kDenyAll : Sharing::kDenyWrite;
    OpenError error;
    const int handle = PlatformOpen(argv[2], request, &error);
    if (handle < 1) return 1;
    OpenRequest marker;
    marker.access = Access::kReadWrite;
    marker.create = true;
    PlatformClose(PlatformOpen(argv[5], marker, &error));
    SleepMilliseconds(std::atoi(argv[4]));
    PlatformClose(handle);
    return 0;
  }
  if (command == "finish" && argc == 5) {
    const std::string directory = argv[2];
    CurrentRun().network_directory = directory;
    CurrentRun().instance = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      NetMessageHeader header;
      header.main_type = kMainEmail;
      const std::string body = "packet " + std::to_string(CurrentRun().instance) + "/" + std::to_string(i);
      header.length = static_cast<uint32_t>(body.size());
      SendMessage(&header, nullptr, reinterpret_cast<const uint8_t*>(body.data()), nullptr);
      FinishSpool(SpoolPacketName(directory, CurrentRun().instance), directory);
    }
    return 0;
  }
  if (command == "shareopen" && argc == 4) {
    SetRetryDelayForTesting(std::atoi(argv[3]));
    const int handle = ShareOpen(argv[2]);
    CloseFile(handle);
    return handle >= 1 ? 0 : 1;
  }
  if (command == "loglines" && argc == 7) {
    SetLogDirectory(argv[2]);
    SetProgramKind(std::string(argv[3]) == "meshcalc" ? ProgramKind::kMeshcalc
                                                       : ProgramKind::kMailsort);
    const int count = std::atoi(argv[5]);
    const int pause_ms = std::atoi(argv[6]);
    int64_t longest = 0;
    int64_t total = 0;
    int waited = 0;
    int most_attempts = 0;
    for (int i = 0; i < count; ++i) {
      // Long lines, so that two writers that mixed would show it.
      const std::string line = std::string(argv[4]) + " line " + std::to_string(i) + " " +
                               std::string(200, static_cast<char>('a' + i % 26)) + "\r\n";
      const auto start = std::chrono::steady_clock::now();
      LogLine(line);
      const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      longest = took > longest ? took : longest;
      total += took;
      waited += LastLogAttempts() > 1;
      most_attempts = LastLogAttempts() > most_attempts ? LastLogAttempts() : most_attempts;
      SleepMilliseconds(pause_ms);
    }
    std::printf("%lld %lld %d %d\n", static_cast<long long>(longest),
                static_cast<long long>(total), waited, most_attempts);
    return 0;
  }
  if (command == "bbs" && argc >= 4) {
    const std::string stop = argv[2];
    int accesses = 0;
    int timeouts = 0;
    int most_attempts = 0;
    std::vector<int64_t> waits;
    while (!PlatformFileExists(stop)) {
      const auto start = std::chrono::steady_clock::now();
      std::vector<int> handles;
      bool timed_out = false;
      for (int i = 3; i < argc; ++i) {
        const int handle = ShareOpen(argv[i]);
        most_attempts = std::max(most_attempts, LastOpenAttempts());
        if (handle < 1) {
          timed_out = LastOpenError() == OpenError::kDenied;
          break;
        }
        uint8_t bytes[100];
        PlatformReadAt(handle, 0, bytes, sizeof bytes);
        handles.push_back(handle);
      }
      const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
      for (int handle : handles) CloseFile(handle);
      ++accesses;
      timeouts += timed_out;
      waits.push_back(waited);
      SleepMilliseconds(100);
    }
    std::sort(waits.begin(), waits.end());
    std::printf("%d %d %lld %lld %d\n", accesses, timeouts,
                static_cast<long long>(waits.empty() ? 0 : waits.back()),
                static_cast<long long>(waits.empty() ? 0 : waits[waits.size() / 2]),
                most_attempts);
    return 0;
  }
  return 2;
}
