// delivery_tool: runs mailsort's start-up and hands every e-mail of a packet
// file to the delivery handlers, the way the dispatcher will: main type 2 by
// number, 7 by name, 15 as a notice. Used by the multi-instance test (two of
// these at once with VARN_INSTANCE set) and by the benchmark.
//
//   delivery_tool [!config] [.net] packet [--retry-ms=N] [--timing]
//
// --timing prints the time per message in each tenth of the run, the rate,
// and the process's read/write counters.
#include <chrono>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/net_message.h"
#include "common/testing/installation.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/notice_file.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"

namespace {

using Message = testing_support::PacketMessage;

// Returns false when the run must end (NAMES.LST missing).
bool Deliver(Message* m) {
  switch (m->header.main_type) {
    case kMainEmail:
      DeliverMail(m->header.to_user, m->header, &m->body);
      return true;
    case kMainEmailByName:
      if (!LoadNameIndex()) return false;
      DeliverMailByName(m->header, &m->body);
      return true;
    case kMainShortMessage:
      WriteNotice(m->header.to_user, 0, m->body.substr(0, 80));
      return true;
    default:
      return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMailsort);
  StartupArgs args;
  std::string packet_path;
  bool timing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (ParseCommonArgument(arg, &args)) continue;
    if (arg.rfind("--retry-ms=", 0) == 0) {
      SetRetryDelayForTesting(ReadDecimal(arg.c_str() + 11));
    } else if (arg == "--timing") {
      timing = true;
    } else {
      packet_path = arg;
    }
  }
  const int status = MailsortStartup(args, MailsortStartupHooks{}, &CurrentRun(), &CurrentMailsort());
  if (status != kContinue) return status;
  const auto packet = LoadTextFile(packet_path);
  if (!packet) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", packet_path.c_str()));
    return 0;
  }
  std::vector<Message> messages = testing_support::ParsePacket(*packet);

  using Clock = std::chrono::steady_clock;
  const size_t tenth = messages.size() >= 10 ? messages.size() / 10 : 1;
  const Clock::time_point start = Clock::now();
  Clock::time_point mark = start;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (!Deliver(&messages[i])) return 0;
    if (timing && (i + 1) % tenth == 0) {
      const Clock::time_point now = Clock::now();
      const double us = std::chrono::duration<double, std::micro>(now - mark).count();
      ConsoleWrite(Format("tenth %zu: %.2f us/message\n", (i + 1) / tenth, us / tenth));
      mark = now;
    }
  }
  if (!CurrentMailsort().multi_instance) SaveStatus();
  LogClose();
  if (timing) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ConsoleWrite(Format("%zu messages in %.3f s: %.0f messages/s\n", messages.size(), seconds,
                        seconds > 0 ? messages.size() / seconds : 0.0));
    if (const auto io = LoadTextFile("/proc/self/io")) ConsoleWrite(*io);
  }
  return 0;
}
