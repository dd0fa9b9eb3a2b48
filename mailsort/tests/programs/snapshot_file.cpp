// An external program or identity decoder for tests: records its command
// line, then appends the bytes of one file, as they are while it runs, to
// "<NETMAIL_TEST_RECORD>.snap". The file is NETMAIL_TEST_SNAPSHOT_OF when
// set, else its first argument. A decoder's work file is left as it is.
#include "common/platform_clock.h"
#include "mailsort/tests/programs/test_program_support.h"

int main(int argc, char** argv) {
  RecordCommandLine(argc, argv);
  const auto record = GetEnvironment("NETMAIL_TEST_RECORD");
  if (!record) return 0;
  const auto of = GetEnvironment("NETMAIL_TEST_SNAPSHOT_OF");
  const std::string path = of ? *of : (argc > 1 ? argv[1] : "");
  if (path.empty()) return 0;
  const std::string snap = *record + ".snap";
  WriteFileBytes(snap, ReadFileBytes(snap) + ReadFileBytes(path));
  return 0;
}
