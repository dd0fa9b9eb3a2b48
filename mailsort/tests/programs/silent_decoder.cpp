// A decoder for tests that runs and exits normally without answering the
// handshake or touching the body. Records its command line.
#include "mailsort/tests/programs/test_program_support.h"

int main(int argc, char** argv) {
  RecordCommandLine(argc, argv);
  return 0;
}
