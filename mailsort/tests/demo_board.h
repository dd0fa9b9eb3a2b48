// The demo's sample board (demo/make_board.sh) built in a fresh directory
// for end-to-end runs of both programs, and removed with the object.
#ifndef NETMAIL_MAILSORT_TESTS_DEMO_BOARD_H_
#define NETMAIL_MAILSORT_TESTS_DEMO_BOARD_H_

#include <string>
#include <vector>

#include "common/testing/installation.h"

namespace mailsort_e2e {

class DemoBoard {
 public:
  DemoBoard();  // builds the board; built() tells whether that worked
  ~DemoBoard();
  DemoBoard(const DemoBoard&) = delete;
  DemoBoard& operator=(const DemoBoard&) = delete;

  bool built() const { return !net.empty(); }
  std::string config() const { return root + "CONFIG.DAT"; }
  std::string log_dir() const { return root + "log/"; }

  // Runs program with "!CONFIG.DAT" and args in the board's root.
  testing_support::ProgramResult Run(const std::string& program,
                                     const std::vector<std::string>& args = {},
                                     const std::vector<std::string>& env = {}) const;

  std::string root;  // ends in '/'
  std::string net;   // DEMONET's network directory
  std::string net2;  // OTHERNET's
  std::string make_output;  // what make_board.sh printed
};

}  // namespace mailsort_e2e

#endif  // NETMAIL_MAILSORT_TESTS_DEMO_BOARD_H_
