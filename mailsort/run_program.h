// Runs a decoder, pre-processor or external program as a child process and
// waits for it.
#ifndef NETMAIL_MAILSORT_RUN_PROGRAM_H_
#define NETMAIL_MAILSORT_RUN_PROGRAM_H_

#include <string>
#include <vector>

// Splits a command line into arguments: the first starts at the beginning;
// every blank after the first character ends the current argument and the
// next starts right after it, so two blanks give an empty argument and a
// trailing blank an empty last argument. No quoting, no shell.
std::vector<std::string> SplitCommandLine(const std::string& command_line);

// Closes the log (so the child can write to it), splits the command line,
// appends the run's handshake argument when mode is 1, and runs the program
// found as network directory + first argument; when that cannot be run, the
// first argument itself, searched in the current directory and along PATH.
// A name without an extension is also tried with ".com" and ".exe".
// Returns the child's exit status, or a negative value when nothing could
// be run.
int RunProgram(const std::string& command_line, int mode);

#endif  // NETMAIL_MAILSORT_RUN_PROGRAM_H_
