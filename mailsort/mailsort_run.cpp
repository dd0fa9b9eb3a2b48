#include "mailsort/mailsort_run.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_ledger.h"
#include "common/run_values.h"
#include "mailsort/child_runs.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/not_now.h"
#include "mailsort/decoder_handshake.h"
#include "mailsort/held_messages.h"
#include "mailsort/local_packet.h"
#include "mailsort/subs/list_change_mark.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/updates/received_writes.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/sub_index.h"
#include "mailsort/records/user_directory.h"

namespace {

void BuildHandshakeArgument(const RunValues&, MailsortState* state) {
  state->handshake_argument = HandshakeArgument(CurrentHandshakeSettings());
}

// The network sub table; the sub index's window memory is taken now, before
// any message needs it.
void LoadSubTables(const RunValues& run, MailsortState* state) {
  LoadNetSubTable(run, state);
  SelectSub(-1, false);
}

// How the packet's processing ended, for the exit status.
struct PacketEnd {
  bool stop = false;          // the program stopped before the end of the packet
  bool not_opened = false;    // LOCAL.NET is there but could not be had
  bool left_whole = false;    // LOCAL.NET was left as it is (a table unread, too large)
  uint32_t held = 0;          // messages set aside into LOCAL.HLD
};

// Opens LOCAL.NET, runs both passes and deletes it when every message is
// marked.
PacketEnd ProcessLocalPacket(const RunValues& run) {
  PacketEnd outcome;
  const std::string path = InboundPacketName(run.network_directory);
  PlatformMakeWritable(path);
  int handle = ShareOpen(path, ShareExtra::kExisting);
  if (handle < 1) {
    // No packet is a run with nothing to do; one that cannot be had is not.
    if (LastOpenError() != OpenError::kNotFound) {
      outcome.not_opened = true;
      ErrorLine(Format(LastOpenError() == OpenError::kDenied
                           ? "mailsort: %s is still locked by another program after the retries"
                           : "mailsort: %s cannot be opened for reading and writing",
                       path.c_str()));
    }
    return outcome;
  }

  LogLine(Format("#mailsort.exe: net%u (%s, %s) [%s]\r\n", kVersion, BuildDate().c_str(),
                 BuildTime().c_str(), run.network_name.c_str()));
  // A table of the start-up that is there but could not be read would be
  // taken for an empty one (a sub table without subs, an empty kill list):
  // the packet waits for a run that can read it.
  if (!TablesNotRead().empty()) {
    for (const std::string& table : TablesNotRead()) {
      ConsoleWrite(Format("%s cannot be read; LOCAL.NET left for the next run.\n", table.c_str()));
      LogLine(Format("! %s cannot be read; LOCAL.NET left for the next run\r\n", table.c_str()));
      ErrorLine(Format("mailsort: %s cannot be read; %s left for the next run", table.c_str(),
                       path.c_str()));
    }
    CloseFile(handle);
    outcome.left_whole = true;
    return outcome;
  }
  if (RefuseOversizedPacket(handle)) {
    CloseFile(handle);
    ErrorLine(Format("mailsort: %s is too large; left as it is", path.c_str()));
    outcome.left_whole = true;
    return outcome;
  }
  DispatchState state;
  // A repair whose filler could not be written leaves the damage where it
  // was: walking on would only meet it again. Nothing is dispatched and the
  // packet is kept as it is for the next run.
  if (FirstPass(handle, &state).filler_not_written) {
    CloseFile(handle);
    ErrorLine(Format("mailsort: %s cannot be repaired; left for the next run", path.c_str()));
    outcome.left_whole = true;
    return outcome;
  }
  std::vector<KeptMessage> kept;
  SetLockBatchMilliseconds(LockBatchFromEnvironment());
  SecondPassEnd end = SecondPass(handle, &state, &kept);
  if (end == SecondPassEnd::kStopProgram) {
    CloseFile(handle);
    CloseBoardFiles();
    LogMessagesLeft();
    ErrorLine(Format("mailsort: %s not found; the rest of %s waits for the next run",
                     NameIndexName(run.data_directory).c_str(), path.c_str()));
    outcome.stop = true;
    return outcome;
  }
  CloseBoardFiles();
  LogMessagesLeft();
  // A message left unmarked (a file that cannot be had now, a body that
  // could not be held) is retried by the next run, so the packet stays;
  // one left by several runs in a row is set aside into LOCAL.HLD.
  // (A pass cut short has not seen every message: its count would be
  // wrong, so the count of runs stays as it is.)
  if (end != SecondPassEnd::kCutShort &&
      HoldLongKeptMessages(handle, run.network_directory, kept, &outcome.held)) {
    end = SecondPassEnd::kAllMarked;
  }
  CurrentRun().counts.held += outcome.held;
  handle = CloseFile(handle);
  if (end == SecondPassEnd::kAllMarked) {
    PlatformDelete(path);
    ForgetListChanges(run.network_directory);
  }
  if (end == SecondPassEnd::kCutShort) {
    ErrorLine(Format("mailsort: %s cannot be marked; the rest waits for the next run",
                     path.c_str()));
    outcome.left_whole = true;
  }
  return outcome;
}

// The exit status once the run has done what it could: 2 when LOCAL.NET
// could not be had at all, 1 when messages wait for the next run or were
// held, or a warning came up (the log not written, the counts lost), else
// 0. Each status other than 0 has its line on standard error.
int RunStatus(const RunValues& run, const PacketEnd& packet, bool warning) {
  if (packet.not_opened) return kCouldNotRun;
  const uint32_t left = MessagesLeftForNextRun();
  const uint32_t waiting = left > packet.held ? left - packet.held : 0;
  if (waiting > 0) {
    ErrorLine(Format("mailsort: %u message(s) left in %s for the next run", waiting,
                     InboundPacketName(run.network_directory).c_str()));
  }
  if (packet.held > 0) {
    ErrorLine(Format("mailsort: %u message(s) held in %s", packet.held,
                     HoldPacketName(run.network_directory).c_str()));
  }
  if (LogLineFailed()) {
    ErrorLine(Format("mailsort: the log %s cannot be written",
                     NetworkLogName(run.log_directory).c_str()));
  }
  const bool incomplete = packet.left_whole || waiting > 0 || packet.held > 0;
  return incomplete || warning || LogLineFailed() ? kRunIncomplete : 0;
}

// The run from start-up to the outbound names; returns the exit status.
int RunSteps(const StartupArgs& args) {
  RunValues& run = CurrentRun();
  MailsortStartupHooks hooks;
  hooks.build_handshake_argument = BuildHandshakeArgument;
  hooks.load_sub_tables = LoadSubTables;
  const int status = MailsortStartup(args, hooks, &run, &CurrentMailsort());
  if (status != kContinue) return status;
  ConsoleWrite(Format("Unpacking %s local mail...\n", run.network_name.c_str()));
  if (!PlatformDirectoryExists(run.network_directory)) {
    ErrorLine(Format("mailsort: network directory %s not found", run.network_directory.c_str()));
    return kCouldNotRun;
  }
  RemoveLeftoverReplacement(run.network_directory, run.instance);

  RunPreprocessors(run);
  const PacketEnd packet = ProcessLocalPacket(run);
  if (packet.stop) {
    LogClose();
    return kCouldNotRun;
  }
  PlatformDelete(InboundDoneFlagName(run.network_directory));

  LogClose();
  ConsoleWrite("\n");
  // The counters of a single-instance run live in memory until now: a
  // write that fails is tried once more before they are given up with a
  // line that says so.
  bool warning = false;
  if (!CurrentMailsort().multi_instance && !SaveStatus() && !SaveStatus()) {
    const std::string path = StatusRecordName(run.data_directory);
    ConsoleWrite(Format("%s cannot be written: the counts of this run are lost.\n", path.c_str()));
    LogLine(Format("! %s cannot be written: the counts of this run are lost\r\n", path.c_str()));
    ErrorLine(Format("mailsort: %s cannot be written: the counts of this run are lost",
                     path.c_str()));
    warning = true;
  }
  RunPendingExternalPrograms(run);
  run.counts.outbound_packets += FinishAllSpools(run);
  return RunStatus(run, packet, warning);
}

}  // namespace

int RunMailsort(const StartupArgs& args) {
  const LocalTime start = LocalNow();
  RunValues& run = CurrentRun();
  run.configured = false;
  run.counts = RunCounts{};
  run.message_counts = RunCounts{};
  const int status = RunSteps(args);
  // Messages set aside into LOCAL.HLD are no longer waiting in LOCAL.NET.
  const uint32_t left = MessagesLeftForNextRun();
  run.counts.left_for_next_run = left > run.counts.held ? left - run.counts.held : 0;
  // A ledger that cannot be written is a warning, as the log is: the run
  // did its work, but a scheduler reading the ledger would miss it.
  if (!args.dry_run && !RecordRunInLedger("mailsort", start, status) && status == 0) {
    return kRunIncomplete;
  }
  return status;
}
