// Helpers for end-to-end runs of the real mailsort binary in a temporary
// installation.
#ifndef NETMAIL_MAILSORT_TESTS_MAILSORT_E2E_SUPPORT_H_
#define NETMAIL_MAILSORT_TESTS_MAILSORT_E2E_SUPPORT_H_

#include <string>
#include <vector>

#include "common/testing/installation.h"

namespace mailsort_e2e {

using testing_support::BuildPacket;
using testing_support::Installation;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ParsePacket;
using testing_support::PathExists;
using testing_support::ProgramResult;
using testing_support::ReadWholeFile;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

// LOCAL.NET of network index (default the first).
std::string LocalNetPath(const Installation& inst, int network = 0);
void WriteLocalNet(const Installation& inst, const std::string& bytes, int network = 0);

// The file that the test programs record their command lines into.
std::string RecordPath(const Installation& inst);
std::vector<std::string> RecordedLines(const Installation& inst);

// Runs mailsort with "!CONFIG.DAT path" and any further arguments, in the
// installation's root, with NETMAIL_TEST_RECORD set.
ProgramResult RunMailsort(const Installation& inst, const std::vector<std::string>& env = {},
                          const std::vector<std::string>& extra_args = {});

// Console text without the progress lines (pieces ending in CR).
std::string VisibleConsole(const std::string& output);

// The log split into lines (each without its CR LF), the start line
// ("#mailsort.exe: ...") left out.
std::vector<std::string> LogBody(const Installation& inst);

// Copies the test program name (built beside the tests) to path.
void InstallProgram(const std::string& name, const std::string& path);

// A message the run must leave for the next run: a sub list that cannot be
// stored because a directory stands where SUBS.LST would go (see
// BlockSubLists). Its "!" lines are KeptLines().
PacketMessage KeptSubList(const std::string& body = "kept");
void BlockSubLists(const Installation& inst);
std::vector<std::string> KeptLines(int kept = 1);

// A message with main_type 0xFFFF, as a run leaves it once done.
PacketMessage Marked(PacketMessage message);

// The header at each message of LOCAL.NET, as now on disk; well_formed set
// when the walk ends at the end of the file.
std::vector<PacketMessage> LocalMessages(const Installation& inst, bool* well_formed);

}  // namespace mailsort_e2e

#endif  // NETMAIL_MAILSORT_TESTS_MAILSORT_E2E_SUPPORT_H_
