// delivery_bench: builds a board of 1,000 users and a LOCAL.NET of e-mails of
// about 1.8 KB, runs a delivery program on it and reports the rate.
//
//   delivery_bench [count] [--mailsort[=PATH]] [--bbs] [--keep] [--one-write]
//
// By default it runs delivery_tool with --timing, which prints the time per
// message in each tenth of the run and the process's I/O counters. With
// --mailsort it runs the real mailsort on LOCAL.NET instead; mailsort's own
// console output goes to a file, and the bench watches EMAIL.DAT grow to time
// each tenth of the run, and samples the child's /proc/PID/io to report
// read and write calls and bytes read per e-mail (the last sample before the
// child ends, so a few calls at its very end are missed). PATH names another
// mailsort binary (an older build, for a side-by-side comparison).
// --bbs runs a board program beside it (file_tool bbs) that opens USER.LST
// and EMAIL.DAT every 100 ms, each open retried every 100 ms, and reports
// how long its accesses waited.
// --keep leaves the board in place.
// LOCAL.NET and USER.LST are written in pieces of 61,440 bytes, the way this
// system's own programs write their files; --one-write writes each with a
// single write() instead. The difference is the kernel's: a file written in
// one large piece sits in the page cache in large folios, and every small
// write into one (the processed mark of each message, the user record) then
// costs several times as much.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_process.h"
#include "common/testing/installation.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;

std::string Body(int n) {
  std::string text;
  while (text.size() < 1740) text += Format("Line %d of message %d, some words to fill it.\r\n",
                                            static_cast<int>(text.size() / 48), n);
  return Format("Message number %d", n) + std::string(1, '\0') +
         Format("SENDER #%d @%d\r\n", n % 500 + 1, n % 90 + 2) + "Sat Jul 01 08:56:43 1995\r\n" +
         text;
}

// The counters of /proc/PID/io that tell the cost per message.
struct IoCounters {
  bool read = false;
  double rchar = 0, syscr = 0, syscw = 0;
};

IoCounters SampleIo(int pid) {
  IoCounters counters;
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  double value = 0;
  while (in >> name >> value) {
    counters.read = true;
    if (name == "rchar:") counters.rchar = value;
    if (name == "syscr:") counters.syscr = value;
    if (name == "syscw:") counters.syscw = value;
  }
  return counters;
}

// Runs mailsort and samples the e-mail index as it grows: the time at which
// each tenth of the e-mails has its record. Returns the exit status.
int RunMailsortTimed(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options, const std::string& index,
                     const std::string& packet, int count) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const int pid = StartChild(program, args, options);
  if (pid < 0) return -1;
  std::vector<double> tenth_done;
  IoCounters io;
  const std::string local_net = packet;
  while (static_cast<int>(tenth_done.size()) < 10) {
    std::error_code error;
    const auto size = std::filesystem::file_size(index, error);
    const int records = error ? 0 : static_cast<int>(size / 100);
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    while (static_cast<int>(tenth_done.size()) < 10 &&
           records >= count * static_cast<int>(tenth_done.size() + 1) / 10) {
      tenth_done.push_back(now);
    }
    const IoCounters sample = SampleIo(pid);
    if (sample.read) io = sample;
    if (!std::filesystem::exists(local_net) || now > 600) break;  // run over
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  const int status = WaitChild(pid);
  double previous = 0;
  for (size_t t = 0; t < tenth_done.size(); ++t) {
    ConsoleWrite(Format("  tenth %zu: %.2f us/e-mail\n", t + 1,
                        (tenth_done[t] - previous) * 1e6 / (count / 10.0)));
    previous = tenth_done[t];
  }
  if (io.read) {
    ConsoleWrite(Format("  per e-mail: %.2f read calls, %.2f write calls, %.0f bytes read\n",
                        io.syscr / count, io.syscw / count, io.rchar / count));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  bool mailsort = false;
  bool keep = false;
  bool bbs = false;
  bool one_write = false;
  std::string mailsort_path = testing_support::BinaryPath("mailsort");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mailsort") {
      mailsort = true;
    } else if (arg.rfind("--mailsort=", 0) == 0) {
      mailsort = true;
      mailsort_path = arg.substr(11);
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--one-write") {
      one_write = true;
    } else if (arg == "--bbs") {
      bbs = true;
    } else {
      count = std::atoi(arg.c_str());
    }
  }
  constexpr int kUsers = 1000;
  testing_support::Installation board(1, kUsers, 2);
  std::vector<PacketMessage> messages;
  messages.reserve(count);
  size_t bytes = 0;
  for (int n = 0; n < count; ++n) {
    messages.push_back(MakeMessage(2, 0, Body(n), static_cast<uint16_t>(1 + n % kUsers),
                                   static_cast<uint16_t>(n % 90 + 2),
                                   static_cast<uint16_t>(n % 500 + 1)));
    bytes += messages.back().body.size();
  }
  const std::string packet = InboundPacketName(board.NetDir(0));
  if (one_write) {
    testing_support::WriteWholeFile(packet, BuildPacket(messages));
    const std::string users = UserListName(board.data_dir);
    testing_support::WriteWholeFile(users, testing_support::ReadWholeFile(users));
  } else {
    testing_support::WriteFileInPieces(packet, BuildPacket(messages));
  }
  ConsoleWrite(Format("%d e-mails, %.0f bytes each on average, to %d users\n", count,
                      static_cast<double>(bytes) / count, kUsers));

  std::vector<std::string> args;
  std::string program;
  if (mailsort) {
    program = mailsort_path;
    args = {"mailsort", "!" + board.config_path};
  } else {
    program = testing_support::BinaryPath("delivery_tool");
    args = {"delivery_tool", "!" + board.config_path, packet, "--timing"};
  }
  ChildOptions options;
  options.working_directory = board.root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  const std::string bbs_stop = board.root + "bbs.stop";
  int bbs_pid = -1;
  if (bbs) {
    ChildOptions bbs_options;
    bbs_options.output_path = board.root + "bbs.out";
    bbs_pid = StartChild(testing_support::BinaryPath("file_tool"),
                         {"file_tool", "bbs", bbs_stop, UserListName(board.data_dir),
                          EmailIndexName(board.data_dir)},
                         bbs_options);
  }
  const auto start = std::chrono::steady_clock::now();
  if (mailsort) options.output_path = board.root + "mailsort_output.txt";
  const int status = mailsort ? RunMailsortTimed(program, args, options,
                                                 EmailIndexName(board.data_dir), packet, count)
                              : RunChildWithOptions(program, args, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ConsoleWrite(Format("exit status %d; whole process %.3f s: %.0f e-mails/s, %.2f us/e-mail\n",
                      status, seconds, count / seconds, seconds * 1e6 / count));
  if (bbs_pid > 0) {
    testing_support::WriteWholeFile(bbs_stop, "");
    WaitChild(bbs_pid);
    int accesses = 0;
    int timeouts = 0;
    long long longest = 0;
    long long median = 0;
    int attempts = 0;
    if (std::sscanf(testing_support::ReadWholeFile(board.root + "bbs.out").c_str(),
                    "%d %d %lld %lld %d", &accesses, &timeouts, &longest, &median,
                    &attempts) == 5) {
      ConsoleWrite(Format("board program beside it: %d accesses, %d timed out, wait median %lld "
                          "ms, longest %lld ms, most attempts of one open %d\n",
                          accesses, timeouts, median, longest, attempts));
    }
  }
  const std::string block_file = testing_support::ReadWholeFile(BlockFileName(board.text_dir, "EMAIL"));
  ConsoleWrite(Format("block file %zu bytes, e-mail index %zu records\n", block_file.size(),
                      testing_support::ReadWholeFile(EmailIndexName(board.data_dir)).size() / 100));
  if (keep) {
    ConsoleWrite("board kept in " + board.root + "\n");
    board.root.clear();
  }
  return status == 0 ? 0 : 1;
}
