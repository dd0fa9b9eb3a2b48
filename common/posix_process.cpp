/*
 * Finds and runs child programs. FindProgram resolves a name to an executable regular file, trying
 * case variants and the .com and .exe suffixes, first in the current directory and then along
 * PATH. StartChild launches through posix_spawn with an edited environment and returns at once,
 * leaving WaitChild or KillChild to the caller. RunChildProgram forks, execs and waits, and uses a
 * pipe to tell a failed exec apart from a program that exits. RunForked runs a function in a
 * forked copy of the process under the same ChildOptions and waits for its status.
 */
#include "common/posix_door.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/platform_process.h"

// The process's current environment, which StartChild copies and filters.
extern char** environ;

namespace {

bool IsRunnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool HasExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // Only a dot after the last slash counts, so "./tool" and "dir.d/tool" have no extension.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Tries the name as given, then with .com and .exe, in any letter case.
std::string TryWithExtensions(const std::string& base) {
  std::vector<std::string> candidates{base};
  if (!HasExtension(base)) {
    candidates.push_back(base + ".com");
    candidates.push_back(base + ".exe");
  }
  for (const std::string& candidate : candidates) {
    const std::string real = SystemDoor().ResolveExisting(candidate);
    // ResolveExisting supplies the spelling found on disk; the file must also be regular and
    // executable.
    if (IsRunnable(real)) return real;
  }
  return "";
}

}  // namespace

std::string PosixDoor::FindProgram(const std::string& program, bool search_path) {
  if (program.empty()) return "";
  const std::string normal = NormalizePath(program);
  // A name that contains a slash, or a lookup without search, is tried only as given.
  if (!search_path || normal.find('/') != std::string::npos) {
    return TryWithExtensions(normal);
  }
  // The current directory is searched before PATH.
  std::string found = TryWithExtensions("./" + normal);
  if (!found.empty()) return found;
  const std::string path = GetEnvironment("PATH").value_or("");
  size_t start = 0;
  // The "<=" lets a trailing colon or an empty PATH yield one empty entry, which stands for the
  // current directory: PATH "/bin::/usr/bin" tries ./p, /bin/p, ./p and /usr/bin/p in turn.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = end > start ? path.substr(start, end - start) : std::string(".");
    candidate.append("/").append(normal);
    found = TryWithExtensions(candidate);
    if (!found.empty()) return found;
    start = end + 1;
  }
  return "";
}

namespace {

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal is reported as 128 plus the signal, so SIGKILL (9) gives 137; any other
  // status gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers point into the strings of args, so args must outlive argv and stay unchanged; the
  // trailing null ends the list as exec and spawn expect.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

int PosixDoor::StartChild(const std::string& path, const std::vector<std::string>& args,
               const ChildOptions& options) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An entry is dropped when its name is unset or set again, so a set entry replaces the
    // inherited one instead of repeating it: with HOME=/a inherited and HOME=/b set, only HOME=/b
    // is passed.
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : options.unset_environment) drop = drop || u == name;
    for (const std::string& s : options.set_environment) {
      drop = drop || s.substr(0, s.find('=')) == name;
    }
    if (!drop) env_strings.push_back(entry);
  }
  for (const std::string& s : options.set_environment) env_strings.push_back(s);
  std::vector<char*> envp = ArgumentVector(env_strings);
  std::vector<char*> argv = ArgumentVector(args);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  }
  if (!options.output_path.empty()) {
    // The output file takes standard output, and standard error is then duplicated onto it.
    posix_spawn_file_actions_addopen(&actions, 1, options.output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // Standard input always comes from /dev/null, so the child never reads the parent's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::fflush(stdout);  // the child's output follows ours
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The pid is returned without waiting; reaping it through WaitChild is left to the caller.
  return rc == 0 ? static_cast<int>(pid) : -1;
}

void PosixDoor::KillChild(int pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
}

int PosixDoor::WaitChild(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  // Interrupted waits are retried; any other failure gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

int PosixDoor::RunChildProgram(const std::string& program,
                    const std::vector<std::string>& args, bool search_path) {
  const std::string path = FindProgram(program, search_path);
  if (path.empty()) return -1;
  std::vector<char*> argv = ArgumentVector(args);
  // A failed exec is reported through a pipe that a successful exec closes,
  // so a program that cannot be started is told apart from one that exits.
  int report[2];
  // O_CLOEXEC makes a successful exec close the child's write end, which is what the parent's read
  // waits for.
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  std::fflush(stdout);  // the child's output follows ours
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child dies with us: a program (a decoder working on a file of
    // ours) must not live on after we are killed and race our next run.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // When the parent has already died before prctl took hold, the child exits instead of running
    // unwatched.
    if (::getppid() != parent) ::_exit(127);
    ::execv(path.c_str(), argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }
  // The parent closed its own write end above, so the read ends with 0 once exec succeeds; a
  // failed exec sends errno and makes the count positive.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  const int status = WaitChild(static_cast<int>(pid));
  // The child is reaped in both cases, and a failed exec gives -1 rather than its exit code of
  // 127.
  return got > 0 ? -1 : status;
}


int RunForked(const std::function<int()>& body, const ChildOptions& options) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  // The parent only waits and returns the child's status, or -1 when fork fails.
  if (pid < 0) return -1;
  if (pid > 0) return SystemDoor().WaitChild(static_cast<int>(pid));
  // Any setup step that fails in the child exits with 127.
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
    ::_exit(127);
  }
  for (const std::string& name : options.unset_environment) ::unsetenv(name.c_str());
  for (const std::string& entry : options.set_environment) {
    // An entry without "=" sets the variable to an empty value.
    const size_t eq = entry.find('=');
    ::setenv(entry.substr(0, eq).c_str(), eq == std::string::npos ? "" : entry.c_str() + eq + 1,
             1);
  }
  if (!options.output_path.empty()) {
    const int fd = ::open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0644);
    // The file takes both standard output and standard error.
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
    ::close(fd);
  }
  const int result = body();
  // Buffers are flushed by hand because _exit skips stdio cleanup; only the low eight bits of the
  // result reach the parent, so 300 arrives as 44.
  std::fflush(nullptr);
  ::_exit(result & 0xFF);
}
