/*
 * Builds the demo board in a fresh temporary directory by running demo/make_board.sh, and removes
 * that whole tree when the object goes. On success, everything the script printed, less its
 * trailing line ends, becomes the network directory. Run starts a program in the board's root with
 * the configuration argument first.
 */
#include "mailsort/tests/demo_board.h"

#include "common/platform_files.h"
#include "common/platform_process.h"

namespace mailsort_e2e {

DemoBoard::DemoBoard() : root(PlatformMakeTempDirectory()) {
  ChildOptions options;
  options.output_path = root + "make_board.out";
  const std::string script = std::string(NETMAIL_SOURCE_DIR) + "/demo/make_board.sh";
  const int status = RunChildWithOptions(
      "/bin/bash", {"bash", script, testing_support::BinaryPath(""), root}, options);
  make_output = testing_support::ReadWholeFile(options.output_path);
  // The captured output file is deleted so it does not stay in the board's tree.
  PlatformDelete(options.output_path);
  // On a failing status, net stays empty, so built() reports false.
  if (status != 0) return;
  std::string printed = make_output;
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) {
    printed.pop_back();
  }
  net = printed;
  net2 = root + "net2/";
}

DemoBoard::~DemoBoard() { PlatformRemoveTree(root); }

testing_support::ProgramResult DemoBoard::Run(const std::string& program,
                                              const std::vector<std::string>& args,
                                              const std::vector<std::string>& env) const {
  // The "!"-prefixed configuration path always comes before the caller's arguments.
  std::vector<std::string> all{"!" + config()};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunBinary(program, all, root, env);
}

}  // namespace mailsort_e2e
