// Whole-file reading for the list files of the network (system list,
// connection list, callout list and their parts, bbslist.0).
#ifndef NETMAIL_MESHCALC_MODEL_LIST_FILE_H_
#define NETMAIL_MESHCALC_MODEL_LIST_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

// The whole file, opened read-only with deny-write sharing; files of any
// size are read whole. Nothing when the file cannot be opened. The string's
// terminator serves as the NUL after the last byte, so number readers may
// look one byte past the data.
std::optional<std::string> ReadListFile(const std::string& path);

// The whole of a list file already open (from its start), read as
// ReadListFile reads it; the handle stays open.
std::string ReadOpenListFile(int handle);

// The decimal number at text (white space and a sign allowed first, as the
// C library's atoi takes them), wrapped to 32 bits; 0 when none.
int32_t ListNumber(const char* text);

#endif  // NETMAIL_MESHCALC_MODEL_LIST_FILE_H_
