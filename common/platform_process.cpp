// The child-program calls, each handed to the door in use.
#include "common/platform_process.h"

#include "common/os_door.h"

// FindProgram, RunChildProgram, StartChild, KillChild and WaitChild forward unchanged to Door(),
// which does the work.
std::string FindProgram(const std::string& program, bool search_path) {
  return Door().FindProgram(program, search_path);
}
int RunChildProgram(const std::string& program, const std::vector<std::string>& args,
                    bool search_path) {
  return Door().RunChildProgram(program, args, search_path);
}
int RunChildWithOptions(const std::string& path, const std::vector<std::string>& args,
                        const ChildOptions& options) {
  // Starts and then waits, so the result is the exit status; a failed start's -1 is passed on to
  // WaitChild as it is.
  return WaitChild(StartChild(path, args, options));
}
int StartChild(const std::string& path, const std::vector<std::string>& args,
               const ChildOptions& options) {
  return Door().StartChild(path, args, options);
}
void KillChild(int pid) { Door().KillChild(pid); }
int WaitChild(int pid) { return Door().WaitChild(pid); }
