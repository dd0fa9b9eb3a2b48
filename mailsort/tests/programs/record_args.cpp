// A pre-processor or external program for tests: records its command line
// and exits 0.
#include "mailsort/tests/programs/test_program_support.h"

int main(int argc, char** argv) {
  RecordCommandLine(argc, argv);
  return 0;
}
