// subs_bench: posts of about 1.8 KB into one sub that already holds its
// maximum of 5,000 posts, each passed on to one subscriber, and the rate.
//
//   subs_bench [count] [--mailsort] [--keep] [--room]
//
// --room starts the sub empty (in this process only), so that no post has
// to make room: the cost of a post without the size limit's move.
//
// By default the posts go through post admission in this process (the
// dispatcher's path for main type 5: sub lookup, duplicate check, sender
// check, passing on, storing with the size limit). It prints the time per
// post in each tenth of the run, the process's I/O counters per post, and
// what the duplicate check reads per post. With --mailsort the real mailsort
// runs on a LOCAL.NET of the posts instead, and the bench times each tenth
// by watching the outbound packet grow. --keep leaves the board in place.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/install_config.h"
#include "common/platform_files.h"
#include "common/log_console.h"
#include "common/platform_process.h"
#include "common/run_values.h"
#include "common/testing/installation.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/delivery/post_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/subs/post_admission.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kMaximum = 5000;
constexpr uint16_t kType = 100;

std::string Body(int n) {
  std::string text;
  while (text.size() < 1740) {
    text += Format("Line %d of post %d, some words to fill it.\r\n",
                   static_cast<int>(text.size() / 45), n);
  }
  return Format("Post number %d", n) + std::string(1, '\0') + "Poster #4 @5\r\n" +
         "Sat Jul 01 08:56:43 1995\r\n" + text;
}

PacketMessage Post(int n) {
  PacketMessage m = MakeMessage(5, kType, Body(n), 0, 5, 4);
  m.header.timestamp = 900000000 + static_cast<uint32_t>(n);
  return m;
}

// One sub GEN of at most 5,000 posts, texts in a block file, hosted here as
// type 100; subscriber 5 posts, 7 gets every post.
void MakeBoard(testing_support::Installation* board) {
  uint8_t r[kSubBoardRecordSize] = {};
  std::string("General").copy(reinterpret_cast<char*>(r), 40);
  std::string("GEN").copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, kMaximum);
  r[59] = 2;
  testing_support::WriteWholeFile(board->data_dir + "SUBS.DAT",
                                  std::string(reinterpret_cast<char*>(r), sizeof r));
  testing_support::WriteWholeFile(board->data_dir + "SUBS.XTR", "!0\r\n$NET1 100\r\n");
  testing_support::WriteWholeFile(board->NetDir(0) + "N100.NET", "5\r\n7\r\n1\r\n");
}

uintmax_t OutboundBytes(const std::string& directory) {
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind("P1-2", 0) == 0) bytes += entry.file_size();
  }
  return bytes;
}

void RemoveOutbound(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind("P1-2", 0) == 0) std::filesystem::remove(entry);
  }
}

// The counters of /proc/self/io by name.
std::map<std::string, double> ProcessIo() {
  std::map<std::string, double> counters;
  // A file of the proc file system shows no length: read it to its end.
  const int handle = OpenShared("/proc/self/io");
  if (handle < 1) return counters;
  char buffer[512];
  const int64_t got = PlatformRead(handle, buffer, sizeof buffer);
  CloseFile(handle);
  if (got <= 0) return counters;
  const auto text = std::optional<std::string>(std::string(buffer, static_cast<size_t>(got)));
  size_t p = 0;
  while (p < text->size()) {
    const size_t colon = text->find(':', p);
    const size_t end = text->find('\n', p);
    if (colon == std::string::npos || end == std::string::npos) break;
    counters[text->substr(p, colon - p)] = std::atof(text->c_str() + colon + 1);
    p = end + 1;
  }
  return counters;
}

void PrintTenths(const std::vector<double>& tenth_done, int count) {
  double previous = 0;
  for (size_t t = 0; t < tenth_done.size(); ++t) {
    ConsoleWrite(Format("  tenth %2zu: %8.2f us/post\n", t + 1,
                        (tenth_done[t] - previous) * 1e6 / (count / 10.0)));
    previous = tenth_done[t];
  }
}

int RunInProcess(testing_support::Installation* board, int count, bool room) {
  SetProgramKind(ProgramKind::kMailsort);
  StartupArgs args;
  args.config_path = board->config_path;
  if (MailsortStartup(args, MailsortStartupHooks{}, &CurrentRun(), &CurrentMailsort()) !=
      kContinue) {
    ConsoleWrite("start-up failed\n");
    return 1;
  }
  LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  // Fill the sub to its maximum, untimed.
  for (int n = 0; n < (room ? 0 : kMaximum); ++n) {
    const PacketMessage m = Post(-1 - n);
    if (AdmitPost(m.header, m.body, "") != DispatchResult::kDone) {
      ConsoleWrite(Format("filling post %d failed\n", n));
      return 1;
    }
  }
  RemoveOutbound(board->NetDir(0));
  std::vector<PacketMessage> posts;
  posts.reserve(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) posts.push_back(Post(n));

  const std::map<std::string, double> io_before = ProcessIo();
  std::vector<double> tenth_done;
  const Clock::time_point start = Clock::now();
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    if (AdmitPost(posts[n].header, posts[n].body, "") != DispatchResult::kDone) ++failed;
    if ((n + 1) % (count / 10) == 0 && tenth_done.size() < 10) {
      tenth_done.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::map<std::string, double> io_after = ProcessIo();
  PrintTenths(tenth_done, count);
  ConsoleWrite(Format("%d posts in %.3f s: %.0f posts/s, %.2f us/post (%d not done)\n", count,
                      seconds, count / seconds, seconds * 1e6 / count, failed));
  for (const char* name : {"rchar", "wchar", "syscr", "syscw"}) {
    const auto a = io_after.find(name);
    const auto b = io_before.find(name);
    if (a == io_after.end() || b == io_before.end()) continue;
    ConsoleWrite(Format("  %s per post: %.1f\n", name, (a->second - b->second) / count));
  }

  // What the duplicate check reads: the counters around it alone, less what
  // reading the counters costs.
  const int probes = 200;
  double overhead = 0;
  double dup_read = 0;
  double dup_calls = 0;
  for (int i = 0; i < probes; ++i) {
    const std::map<std::string, double> a = ProcessIo();
    const std::map<std::string, double> b = ProcessIo();
    overhead += b.at("rchar") - a.at("rchar");
    const PacketMessage m = Post(count + i);
    const NetSubEntry* entry = nullptr;
    std::string list;
    const int sub = FindLocalSub(CurrentRun().network_index, kType, "", &entry, &list);
    const std::map<std::string, double> c = ProcessIo();
    const bool duplicate = IsDuplicatePost(sub, m.header, m.body);
    const std::map<std::string, double> d = ProcessIo();
    dup_read += d.at("rchar") - c.at("rchar");
    dup_calls += d.at("syscr") - c.at("syscr") - 1;
    if (duplicate) ConsoleWrite("a new post was taken for a duplicate\n");
    AdmitPost(m.header, m.body, "");
  }
  ConsoleWrite(Format("duplicate check: %.0f bytes read in %.2f read calls per post "
                      "(one window of 163 records is 16300 bytes)\n",
                      (dup_read - overhead) / probes, dup_calls / probes));
  if (!CurrentMailsort().multi_instance) SaveStatus();
  LogClose();
  return failed == 0 ? 0 : 1;
}

int RunMailsort(testing_support::Installation* board, int count) {
  // Fill the sub with one run, untimed.
  std::vector<PacketMessage> fill;
  for (int n = 0; n < kMaximum; ++n) fill.push_back(Post(-1 - n));
  const std::string packet = InboundPacketName(board->NetDir(0));
  testing_support::WriteWholeFile(packet, BuildPacket(fill));
  ChildOptions options;
  options.working_directory = board->root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  options.output_path = board->root + "mailsort_output.txt";
  const std::string program = testing_support::BinaryPath("mailsort");
  const std::vector<std::string> args = {"mailsort", "!" + board->config_path};
  if (RunChildWithOptions(program, args, options) != 0) return 1;
  RemoveOutbound(board->NetDir(0));

  std::vector<PacketMessage> posts;
  for (int n = 0; n < count; ++n) posts.push_back(Post(n));
  testing_support::WriteWholeFile(packet, BuildPacket(posts));
  const uintmax_t per_post = 24 + 2 + posts[0].body.size();  // header, list of one, body
  const Clock::time_point start = Clock::now();
  const int pid = StartChild(program, args, options);
  if (pid < 0) return 1;
  std::vector<double> tenth_done;
  while (tenth_done.size() < 10) {
    const uintmax_t sent = OutboundBytes(board->NetDir(0)) / per_post;
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    while (tenth_done.size() < 10 &&
           sent >= static_cast<uintmax_t>(count) * (tenth_done.size() + 1) / 10) {
      tenth_done.push_back(now);
    }
    if (!std::filesystem::exists(packet) || now > 600) break;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  const int status = WaitChild(pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  PrintTenths(tenth_done, count);
  ConsoleWrite(Format("exit status %d; whole process %.3f s: %.0f posts/s, %.2f us/post\n",
                      status, seconds, count / seconds, seconds * 1e6 / count));
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  bool mailsort = false;
  bool keep = false;
  bool room = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mailsort") {
      mailsort = true;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--room") {
      room = true;
    } else {
      count = std::max(10, std::atoi(arg.c_str()));
    }
  }
  testing_support::Installation board(1, 10, 1);
  MakeBoard(&board);
  ConsoleWrite(Format("%d posts of %zu bytes into a sub holding %u of at most %u, each "
                      "passed on to one subscriber\n",
                      count, Post(0).body.size(), room && !mailsort ? 0 : kMaximum, kMaximum));
  const int status = mailsort ? RunMailsort(&board, count) : RunInProcess(&board, count, room);
  if (keep) {
    ConsoleWrite("board kept in " + board.root + "\n");
    board.root.clear();
  }
  return status;
}
