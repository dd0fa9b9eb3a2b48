// Several programs of one board write to one NETDAT0.LOG at the same time:
// four mailsort instances (each on its own network), meshcalc, and two
// writers that time every line. Every line of every program must be in the
// log, whole, once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

constexpr int kInstances = 4;
constexpr int kRuns = 20;          // runs of each program
constexpr int kMessagesPerRun = 6;  // each one refused with a log line
constexpr int kTimedLines = 400;    // lines of each timing writer

// A message of an unknown type: refused with one log line that names the
// instance (to_user), the run and the message (from_user).
PacketMessage Refused(int instance, int run, int k) {
  return MakeMessage(21, 0, "", static_cast<uint16_t>(instance + 1),
                     static_cast<uint16_t>(100 + instance),
                     static_cast<uint16_t>(run * 10 + k));
}

std::string RefusalLine(int instance, int run, int k) {
  return "4 Unknown message type 21/0 to #" + std::to_string(instance + 1) + " from #" +
         std::to_string(run * 10 + k) + " @" + std::to_string(100 + instance);
}

std::vector<std::string> SplitLines(const std::string& text, bool* ends_whole) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      *ends_whole = false;
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  *ends_whole = true;
  return lines;
}

TEST(LogSharingE2eTest, LinesOfConcurrentProgramsAreAllThereAndWhole) {
  Installation inst(kInstances + 1);
  const int mesh_net = kInstances;
  WriteWholeFile(inst.NetDir(mesh_net) + "BBSLIST.NET", "@1 #2400\r\n@2 #2400\r\n@3 #2400\r\n");
  WriteWholeFile(inst.NetDir(mesh_net) + "CONNECT.NET", "@1 2=1 3=1\r\n@2 1=1\r\n@3 1=1\r\n");
  WriteWholeFile(inst.NetDir(mesh_net) + "CALLOUT.NET", "@2\r\n@3\r\n");

  std::vector<int> failed_runs(kInstances + 1, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kInstances; ++i) {
    threads.emplace_back([&, i] {
      for (int run = 0; run < kRuns; ++run) {
        std::vector<PacketMessage> messages;
        for (int k = 0; k < kMessagesPerRun; ++k) messages.push_back(Refused(i, run, k));
        WriteLocalNet(inst, BuildPacket(messages), i);
        const ProgramResult result =
            RunMailsort(inst, {"VARN_INSTANCE=" + std::to_string(i + 1)},
                        {"." + std::to_string(i)});
        if (result.status != 0) ++failed_runs[i];
      }
    });
  }
  threads.emplace_back([&] {
    for (int run = 0; run < kRuns; ++run) {
      const ProgramResult result =
          RunBinary("meshcalc", {"!" + inst.config_path, "." + std::to_string(mesh_net)},
                    inst.root);
      if (result.status != 0) ++failed_runs[kInstances];
    }
  });
  // Two writers that time each of their lines, one as each program.
  std::string timed[2];
  const char* kinds[2] = {"mailsort", "meshcalc"};
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      timed[w] = RunBinary("file_tool",
                           {"loglines", inst.log_dir, kinds[w], std::string("timed-") + kinds[w],
                            std::to_string(kTimedLines), "2"},
                           inst.root)
                     .output;
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i <= kInstances; ++i) EXPECT_EQ(failed_runs[i], 0) << "program " << i;

  bool ends_whole = false;
  const std::vector<std::string> lines = SplitLines(inst.LogText(), &ends_whole);
  EXPECT_TRUE(ends_whole) << "the log ends in the middle of a line";
  std::map<std::string, int> expected;  // line -> times it must appear
  for (int i = 0; i < kInstances; ++i) {
    for (int run = 0; run < kRuns; ++run) {
      for (int k = 0; k < kMessagesPerRun; ++k) ++expected[RefusalLine(i, run, k)];
    }
  }
  for (int w = 0; w < 2; ++w) {
    for (int n = 0; n < kTimedLines; ++n) {
      ++expected[std::string("timed-") + kinds[w] + " line " + std::to_string(n) + " " +
                 std::string(200, static_cast<char>('a' + n % 26))];
    }
  }
  std::map<std::string, int> start_lines;  // per network name
  int meshcalc_lines = 0;
  int empty_lines = 0;
  std::vector<std::string> unknown;
  for (const std::string& line : lines) {
    if (line.empty()) {
      ++empty_lines;
    } else if (line.rfind("#mailsort.exe: net35 (", 0) == 0) {
      ++start_lines[line.substr(line.rfind('['))];
    } else if (line.rfind("#meshcalc.exe: ", 0) == 0) {
      ++meshcalc_lines;
    } else if (expected.count(line) != 0) {
      --expected[line];
    } else {
      unknown.push_back(line);
    }
  }
  EXPECT_TRUE(unknown.empty()) << unknown.size() << " lines are not whole, first: "
                               << unknown.front();
  int missing = 0;
  for (const auto& [line, left] : expected) {
    if (left != 0) ++missing;
  }
  EXPECT_EQ(missing, 0) << "lines missing or written twice";
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_EQ(start_lines["[NET" + std::to_string(i + 1) + "]"], kRuns) << i;
  }
  EXPECT_EQ(meshcalc_lines, 2 * kRuns);
  EXPECT_EQ(empty_lines, 2 * kRuns);

  // What one line cost the timing writers, under the same load.
  for (int w = 0; w < 2; ++w) {
    long long longest = -1, total = -1;
    int waited = -1, attempts = -1;
    ASSERT_EQ(std::sscanf(timed[w].c_str(), "%lld %lld %d %d", &longest, &total, &waited,
                          &attempts),
              4)
        << timed[w];
    std::printf(
        "log line as %s: longest %.3f ms, mean %.3f ms over %d lines; %d lines waited for "
        "the log, at most %d attempts\n",
        kinds[w], static_cast<double>(longest) / 1000.0,
        static_cast<double>(total) / 1000.0 / kTimedLines, kTimedLines, waited, attempts);
  }
}

}  // namespace
}  // namespace mailsort_e2e
