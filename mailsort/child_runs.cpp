/*
 * Runs the separate programs that surround a sort pass, and renames the finished spool packets.
 * TextLines splits a table's text into lines for RunPreprocessors, which runs each line with the
 * network index appended. RunPendingExternalPrograms passes each external program its spool file
 * and then deletes that file. FinishAllSpools asks FinishSpool to rename each network's packet and
 * counts the renames. In a dry run, nothing is started; each skipped program is only noted.
 */
#include "mailsort/child_runs.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/outbound.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/message_outcome.h"
#include "mailsort/run_program.h"

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  // Starting at the first character that is not CR or LF skips leading line breaks, so "\r\n\r\na"
  // gives just "a", and empty text gives no lines.
  size_t start = text.find_first_not_of("\r\n");
  while (start != std::string::npos) {
    const size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos
                                                                 : end - start));
    if (end == std::string::npos) break;
    // Skipping the whole run of CR and LF drops empty lines; npos here means only line breaks
    // remained, and the loop ends.
    start = text.find_first_not_of("\r\n", end);
  }
  return lines;
}

void RunPreprocessors(const RunValues& run) {
  const auto text = LoadTableFile(PreprocessorListName(run.network_directory));
  if (!text) return;
  // The text ends at its first NUL, as a text file read into memory does.
  for (const std::string& line : TextLines(text->c_str())) {
    if (run.dry_run) {
      NoteProgramNotRun("pre-processor " + line);
      continue;
    }
    // The exit status is ignored, so a failing pre-processor does not stop the lines after it;
    // with network index 2, the line "prog 1" runs as "prog 1 .2".
    RunProgram(Format("%s .%u", line.c_str(), static_cast<unsigned>(run.network_index)), 0);
  }
}

void RunPendingExternalPrograms(const RunValues& run) {
  std::vector<ExternalProgram>& programs = CurrentMailsort().external_programs;
  for (size_t i = 0; i < programs.size(); ++i) {
    const ExternalProgram& program = programs[i];
    const std::string path = ExternalProgramSpoolName(run.network_directory,
                                                       static_cast<unsigned>(i));
    // A spool file left by a run that stopped before this point still goes
    // to its program.
    if (!program.pending && !PlatformFileExists(path)) continue;
    if (run.dry_run) {
      NoteProgramNotRun("external program " + program.name + " for " +
                        ExternalProgramSpoolName("", static_cast<unsigned>(i)));
      continue;
    }
    RunProgram(Format("%s %s .%u", program.name.c_str(), path.c_str(),
                      static_cast<unsigned>(run.network_index)),
               0);
    // The file is deleted whatever the program returned.
    PlatformDelete(path);
  }
}

uint32_t FinishAllSpools(const RunValues& run) {
  uint32_t named = 0;
  for (const NetworkRecord& network : run.networks) {
    const std::string path = SpoolPacketName(network.net_directory, run.instance);
    if (!FileExists(path)) continue;
    FinishSpool(path, network.net_directory);
    // The path's absence after FinishSpool is the only sign of a rename.
    if (!FileExists(path)) ++named;  // renamed; when every name is taken it stays
  }
  return named;
}
