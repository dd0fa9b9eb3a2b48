// SUBS.XTR and the small sub files of a network directory (ALLOW.NET and
// NNALL.NET), loaded into the network sub table of a board with two networks
// and four subs. Lines split into pieces without line ends or blanks; the
// table's entries name a configured network and lie where their sub's
// extension says, texts within their widths.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "common/startup.h"
#include "common/subs_xtr_lines.h"
#include "common/testing/installation.h"
#include "fuzz/fuzz_support.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/subs/net_sub_table.h"

namespace {

testing_support::Installation& Board() {
  static std::unique_ptr<testing_support::Installation> board;
  if (!board) {
    fuzzing::ScratchDirectory();  // console text is dropped from here on
    board = std::make_unique<testing_support::Installation>(2, 5, 4);
    SetProgramKind(ProgramKind::kMailsort);
    SetRetryDelayForTesting(1);
    StartupArgs args;
    args.config_path = board->config_path;
    fuzzing::Check(MailsortStartup(args, MailsortStartupHooks{}, &CurrentRun(),
                                   &CurrentMailsort()) == kContinue,
                   "the board starts");
    // The network files no input fills are there and empty, which reads as
    // a missing file does but without searching the directory for another
    // spelling of the name at every input.
    for (int n = 0; n < 2; ++n) testing_support::WriteWholeFile(PublicSubsName(board->NetDir(n)), "");
    testing_support::WriteWholeFile(AllSubsHostName(board->NetDir(0)), "");
    testing_support::WriteWholeFile(AllowedSubsName(board->NetDir(1)), "");
  }
  return *board;
}

bool HasBreak(const std::string& s, const char* breaks) {
  return s.find_first_of(breaks) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_support::Installation& board = Board();
  fuzzing::InputReader in(data, size);
  const std::string xtr = in.Bytes(in.Word());
  const std::string allow = in.Bytes(in.Byte());
  const std::string hosts = in.Rest();

  ForEachTextLine(xtr, [](const std::string& line) {
    fuzzing::Check(!line.empty() && !HasBreak(line, "\r\n"), "lines are whole and not empty");
    if (line[0] != '$') return;
    const SubsXtrEntryLine f = SplitSubsXtrEntryLine(line);
    for (const std::string* field : {&f.network, &f.type, &f.flags, &f.host, &f.category}) {
      fuzzing::Check(!HasBreak(*field, " \t"), "fields hold no blanks");
    }
  });

  testing_support::WriteWholeFile(NetworkSubsName(board.data_dir), xtr);
  testing_support::WriteWholeFile(AllowedSubsName(board.NetDir(0)), allow);
  testing_support::WriteWholeFile(AllSubsHostName(board.NetDir(1)), hosts);
  MailsortState& state = CurrentMailsort();
  const RunValues& run = CurrentRun();
  fuzzing::Check(LoadNetSubTable(run, &state) == 0, "the table loads");
  fuzzing::TakeConsoleText();

  fuzzing::Check(state.sub_extensions.size() == state.subboard_count, "one extension per sub");
  size_t next = 0;
  for (const SubExtension& ext : state.sub_extensions) {
    fuzzing::Check(ext.description.size() <= 60, "descriptions hold 60 characters");
    if (ext.entry_count == 0) continue;
    fuzzing::Check(ext.first_entry == next, "a sub's entries follow the sub before");
    next = ext.first_entry + ext.entry_count;
  }
  fuzzing::Check(next == state.net_sub_entries.size(), "every entry belongs to a sub");
  for (const NetSubEntry& e : state.net_sub_entries) {
    fuzzing::Check(e.network < run.networks.size(), "an entry names a configured network");
    fuzzing::Check(e.type_string.size() <= 7, "sub types hold 7 characters");
    fuzzing::Check(e.type_number == 0 || e.type_string == Format("%u", e.type_number),
                   "a numbered type is kept in its decimal form");
  }
  return 0;
}
