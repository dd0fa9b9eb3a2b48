// Shared by the small programs the end-to-end tests run as mailsort's
// children (decoders, pre-processors, external programs).
#ifndef NETMAIL_MAILSORT_TESTS_PROGRAMS_TEST_PROGRAM_SUPPORT_H_
#define NETMAIL_MAILSORT_TESTS_PROGRAMS_TEST_PROGRAM_SUPPORT_H_

#include <string>

// Appends "[arg0][arg1]...\n" to the file named by NETMAIL_TEST_RECORD
// (nothing when it is not set), so tests see each child's exact arguments.
void RecordCommandLine(int argc, char** argv);

// Whole-file helpers; ReadFileBytes gives "" for a missing file.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

#endif  // NETMAIL_MAILSORT_TESTS_PROGRAMS_TEST_PROGRAM_SUPPORT_H_
