// Child programs: run one and wait for it. No shell is ever involved; the
// caller passes the argument vector as it is to be received.
#ifndef NETMAIL_COMMON_PLATFORM_PROCESS_H_
#define NETMAIL_COMMON_PLATFORM_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

// Finds the program file for program: a name without an extension is tried as
// it is, then with ".com", then ".exe", each matched ignoring case. When
// search_path is set and program has no directory part, the current directory
// and then every directory of PATH are searched. Returns "" when nothing
// runnable is found.
std::string FindProgram(const std::string& program, bool search_path);

// Runs program (found as FindProgram does) with args (args[0] is the name the
// child sees as its own), inheriting the environment and current directory,
// and waits for it. Returns its exit status (0..255; 128 + signal number when
// it was killed), or -1 when it could not be started.
int RunChildProgram(const std::string& program,
                    const std::vector<std::string>& args, bool search_path);

// Where a child runs and what it sees, for callers that need more than the
// inherited defaults (test harnesses running the programs).
struct ChildOptions {
  std::string working_directory;               // "" keeps the current one
  std::vector<std::string> set_environment;    // "NAME=value" entries
  std::vector<std::string> unset_environment;  // names to remove
  std::string output_path;  // "" inherits; else stdout and stderr go there
};

// Runs the program at path (no search) with args and options and waits.
// Returns the exit status as RunChildProgram does, or -1.
int RunChildWithOptions(const std::string& path,
                        const std::vector<std::string>& args,
                        const ChildOptions& options);

// Sends SIGKILL to a child started with StartChild; WaitChild then reports it.
int StartChild(const std::string& path, const std::vector<std::string>& args,
               const ChildOptions& options);  // pid or -1
void KillChild(int pid);
int WaitChild(int pid);  // as RunChildProgram's result

// Runs body in a forked copy of this process, with options (the working
// directory, the environment changes, the output), and waits for it. The
// copy starts with this process's every global as it is now and changes
// none of ours, so a test can run a whole program run in-process again and
// again from the same start. Returns body's result (its low 8 bits) as the
// exit status, 128 + signal number when the copy was killed, or -1.
int RunForked(const std::function<int()>& body, const ChildOptions& options);

#endif  // NETMAIL_COMMON_PLATFORM_PROCESS_H_
