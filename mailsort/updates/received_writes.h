// Writing received control files so that a failure never leaves one cut
// short or mixed.
//
// A replacement is written beside the stored file under a name of this
// instance's own ("~RCV<iii>.TMP": no program scans for it and no received
// name can take it), made durable, and renamed over the stored file (under
// its existing letter case) while the stored file is held deny-all. A reader
// sees the old content or the new, never part of either. An append that
// fails is cut back to the old length, and a file the append created is
// removed again.
#ifndef NETMAIL_MAILSORT_UPDATES_RECEIVED_WRITES_H_
#define NETMAIL_MAILSORT_UPDATES_RECEIVED_WRITES_H_

#include <cstdint>
#include <string>
#include <string_view>

enum class WriteOutcome {
  kWritten,
  kNotOpened,  // locked after the retries, denied, or the directory is missing
  kFailed,     // a short or failed write (full disk), undone
};

// The name a replacement is written under before it takes the stored name.
std::string ReplacementTempPath(const std::string& directory, int instance);

// Removes the replacement that a run of this instance left half-written in
// directory when it was stopped (killed, power lost) between writing it and
// renaming it: the stored file is still the old one, and the half-written
// one must not linger. Other instances' replacements may be in progress and
// stay.
void RemoveLeftoverReplacement(const std::string& directory, int instance);

// Replaces the content of path with data, whole or not at all.
WriteOutcome ReplaceFileContent(const std::string& path, std::string_view data);

// Appends data to path (created when missing). On failure the file is as it
// was before.
WriteOutcome AppendToFile(const std::string& path, std::string_view data);

// An append that can still be taken back, for a message that writes two
// files and must leave neither when the second fails.
struct UndoableAppend {
  WriteOutcome outcome = WriteOutcome::kNotOpened;
  std::string path;
  bool existed = false;
  int64_t old_length = 0;
};
UndoableAppend AppendUndoable(const std::string& path, std::string_view data);
// Cuts the file back to its length before the append (removes it when the
// append created it).
void UndoAppend(const UndoableAppend& append);

// Short cause for the "!" log line of a message left for the next run.
std::string WriteFailureCause(WriteOutcome outcome, const std::string& path);

#endif  // NETMAIL_MAILSORT_UPDATES_RECEIVED_WRITES_H_
