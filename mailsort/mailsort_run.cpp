#include "mailsort/mailsort_run.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/child_runs.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/not_now.h"
#include "mailsort/decoder_handshake.h"
#include "mailsort/local_packet.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/updates/received_writes.h"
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
  if (RefuseOversizedPacket(handle)) {
    CloseFile(handle);
    return true;
  }
  DispatchState state;
  FirstPass(handle, &state);
  const SecondPassEnd end = SecondPass(handle, &state);
  handle = CloseFile(handle);
  LogMessagesLeft();
  if (end == SecondPassEnd::kStopProgram) return false;
  // A message left unmarked (a handler not available, a body that could not
  // be held) is retried by the next run, so the packet stays.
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
  if (!CurrentMailsort().multi_instance) SaveStatus();
  RunPendingExternalPrograms(run);
  FinishAllSpools(run);
  return 0;
}
