// A decoder for a method other than 1, for tests: turns the body to upper
// case in place. When NETMAIL_TEST_DECODED_BYTES is set, writes that many
// bytes instead (a decoded body too large to hold); when
// NETMAIL_TEST_DECODER_DELAY_MS is set, waits that long before it writes.
// Records its command line.
#include <cctype>
#include <cstdlib>
#include <string>

#include "common/platform_clock.h"
#include "mailsort/tests/programs/test_program_support.h"

int main(int argc, char** argv) {
  RecordCommandLine(argc, argv);
  if (argc < 2) return 1;
  std::string body = ReadFileBytes(argv[1]);
  if (const auto size = GetEnvironment("NETMAIL_TEST_DECODED_BYTES")) {
    body.assign(std::strtoul(size->c_str(), nullptr, 10), 'x');
  } else {
    for (char& c : body) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (const auto delay = GetEnvironment("NETMAIL_TEST_DECODER_DELAY_MS")) {
    SleepMilliseconds(std::atoi(delay->c_str()));
  }
  WriteFileBytes(argv[1], body);
  return 0;
}
