#include "mailsort/mailsort_run.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/child_runs.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/not_now.h"
#include "mailsort/decoder_handshake.h"
#include "mailsort/held_messages.h"
#include "mailsort/local_packet.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/updates/received_writes.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/delivery/status_record.h"
#include "mailsort/delivery/sub_index.h"
#include "mailsort/delivery/user_directory.h"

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

// Opens LOCAL.NET, runs both passes and deletes it when every message is
// marked. Returns false when the program must stop at once.
bool ProcessLocalPacket(const RunValues& run) {
  const std::string path = InboundPacketName(run.network_directory);
  PlatformMakeWritable(path);
  int handle = ShareOpen(path, ShareExtra::kExisting);
  if (handle < 1) return true;

  LogLine(Format("#mailsort.exe: net%u (%s, %s) [%s]\r\n", kVersion, BuildDate().c_str(),
                 BuildTime().c_str(), run.network_name.c_str()));
  // A table of the start-up that is there but could not be read would be
  // taken for an empty one (a sub table without subs, an empty kill list):
  // the packet waits for a run that can read it.
  if (!TablesNotRead().empty()) {
    for (const std::string& table : TablesNotRead()) {
      ConsoleWrite(Format("%s cannot be read; LOCAL.NET left for the next run.\n", table.c_str()));
      LogLine(Format("! %s cannot be read; LOCAL.NET left for the next run\r\n", table.c_str()));
    }
    CloseFile(handle);
    return true;
  }
  if (RefuseOversizedPacket(handle)) {
    CloseFile(handle);
    return true;
  }
  DispatchState state;
  // A repair whose filler could not be written leaves the damage where it
  // was: walking on would only meet it again. Nothing is dispatched and the
  // packet is kept as it is for the next run.
  if (FirstPass(handle, &state).filler_not_written) {
    CloseFile(handle);
    return true;
  }
  std::vector<KeptMessage> kept;
  SetLockBatchMilliseconds(LockBatchFromEnvironment());
  SecondPassEnd end = SecondPass(handle, &state, &kept);
  if (end == SecondPassEnd::kStopProgram) {
    CloseFile(handle);
    CloseBoardFiles();
    LogMessagesLeft();
    return false;
  }
  CloseBoardFiles();
  LogMessagesLeft();
  // A message left unmarked (a file that cannot be had now, a body that
  // could not be held) is retried by the next run, so the packet stays;
  // one left by several runs in a row is set aside into LOCAL.HLD.
  // (A pass cut short has not seen every message: its count would be
  // wrong, so the count of runs stays as it is.)
  if (end != SecondPassEnd::kCutShort &&
      HoldLongKeptMessages(handle, run.network_directory, kept)) {
    end = SecondPassEnd::kAllMarked;
  }
  handle = CloseFile(handle);
  if (end == SecondPassEnd::kAllMarked) PlatformDelete(path);
  return true;
}

}  // namespace

int RunMailsort(const StartupArgs& args) {
  RunValues& run = CurrentRun();
  MailsortStartupHooks hooks;
  hooks.build_handshake_argument = BuildHandshakeArgument;
  hooks.load_sub_tables = LoadSubTables;
  const int status = MailsortStartup(args, hooks, &run, &CurrentMailsort());
  if (status != kContinue) return status;
  ConsoleWrite(Format("Unpacking %s local mail...\n", run.network_name.c_str()));
  RemoveLeftoverReplacement(run.network_directory, run.instance);

  RunPreprocessors(run);
  if (!ProcessLocalPacket(run)) {
    LogClose();
    return 0;
  }
  PlatformDelete(run.network_directory + "NETUP.XXX");

  LogClose();
  ConsoleWrite("\n");
  // The counters of a single-instance run live in memory until now: a
  // write that fails is tried once more before they are given up with a
  // line that says so.
  if (!CurrentMailsort().multi_instance && !SaveStatus() && !SaveStatus()) {
    const std::string path = StatusRecordName(run.data_directory);
    ConsoleWrite(Format("%s cannot be written: the counts of this run are lost.\n", path.c_str()));
    LogLine(Format("! %s cannot be written: the counts of this run are lost\r\n", path.c_str()));
  }
  RunPendingExternalPrograms(run);
  FinishAllSpools(run);
  return 0;
}
