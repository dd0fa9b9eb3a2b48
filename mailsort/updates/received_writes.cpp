/*
 * Writes received control files so that a failure leaves the stored file as it was.
 * ReplaceFileContent writes a per-instance temporary file beside the target, flushes it and
 * renames it over the target, holding the stored file open meanwhile. AppendUndoable records the
 * old length and whether the file existed, so that a failed write and UndoAppend can restore it.
 * AppendToFile is AppendUndoable with the record discarded. WriteFailureCause turns an outcome and
 * a path into the short cause for a log line.
 */
#include "mailsort/updates/received_writes.h"

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"

namespace {

// Directory part with its trailing slash: "/n/SUBS.LST" gives "/n/", and a bare name gives "".
std::string DirectoryOf(const std::string& path) {
  const std::string normal = NormalizePath(path);
  const size_t slash = normal.rfind('/');
  return slash == std::string::npos ? std::string() : normal.substr(0, slash + 1);
}

bool WriteAll(int handle, std::string_view data) {
  if (data.empty()) return true;
  // BlockTransfer takes a non-const buffer; it only reads from it when writing.
  void* bytes = const_cast<char*>(data.data());
  // A short transfer counts as failure, since the byte count must equal data.size().
  return BlockTransfer(handle, bytes, 1, static_cast<uint32_t>(data.size()), true) ==
         data.size();
}

}  // namespace

// The instance number is padded to three digits: directory "/n/" and instance 7 give
// "/n/~RCV007.TMP".
std::string ReplacementTempPath(const std::string& directory, int instance) {
  return Format("%s~RCV%03d.TMP", directory.c_str(), instance);
}

void RemoveLeftoverReplacement(const std::string& directory, int instance) {
  const std::string temp = ReplacementTempPath(directory, instance);
  if (PlatformFileExists(temp)) PlatformDelete(temp);
}

WriteOutcome ReplaceFileContent(const std::string& path, std::string_view data) {
  // Hold the stored file while its successor is written, so that another
  // writer of it (a second instance, meshcalc's merge) waits for us.
  int stored = -1;
  // A missing target needs no hold; a target that exists but cannot be opened ends the call before
  // any temporary file is made.
  if (PlatformFileExists(path)) {
    stored = ShareOpen(path, ShareExtra::kExisting);
    if (stored < 1) return WriteOutcome::kNotOpened;
  }
  const std::string temp = ReplacementTempPath(DirectoryOf(path), CurrentRun().instance);
  int handle = ShareOpen(temp, ShareExtra::kCreateTruncate);
  if (handle < 1) {
    CloseFile(stored);
    return WriteOutcome::kNotOpened;
  }
  // The flush comes before the rename, so the new name never points at content still in flight.
  const bool written = WriteAll(handle, data) && PlatformFlushToDisk(handle);
  // The temporary file is closed before the rename, while the stored file stays open until after
  // it.
  handle = CloseFile(handle);
  const bool renamed = written && PlatformRenameReplace(temp, path);
  // Whatever fails, the temporary file is removed and the stored file is untouched.
  if (!renamed) PlatformDelete(temp);
  CloseFile(stored);
  return renamed ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

UndoableAppend AppendUndoable(const std::string& path, std::string_view data) {
  UndoableAppend append;
  append.path = path;
  // Checked before opening, because opening with kCreate makes the file.
  append.existed = PlatformFileExists(path);
  int handle = ShareOpen(path, ShareExtra::kCreate);
  // If the open fails, outcome stays kNotOpened and UndoAppend on this record does nothing.
  if (handle < 1) return append;
  append.old_length = PlatformLength(handle);
  const bool written = append.old_length >= 0 &&
                       PlatformSeek(handle, append.old_length, 0) == append.old_length &&
                       WriteAll(handle, data) && PlatformFlushToDisk(handle);
  // Cut back to the recorded length, so a partial write leaves no bytes behind.
  if (!written && append.old_length >= 0) PlatformTruncate(handle, append.old_length);
  handle = CloseFile(handle);
  // A file this call created is removed again when the write failed.
  if (!written && !append.existed) PlatformDelete(path);
  append.outcome = written ? WriteOutcome::kWritten : WriteOutcome::kFailed;
  return append;
}

void UndoAppend(const UndoableAppend& append) {
  // Only a successful append is taken back; a failed one was already undone by AppendUndoable.
  if (append.outcome != WriteOutcome::kWritten) return;
  if (!append.existed) {
    PlatformDelete(append.path);
    return;
  }
  int handle = ShareOpen(append.path, ShareExtra::kExisting);
  if (handle < 1) return;
  PlatformTruncate(handle, append.old_length);
  CloseFile(handle);
}

WriteOutcome AppendToFile(const std::string& path, std::string_view data) {
  return AppendUndoable(path, data).outcome;
}

std::string WriteFailureCause(WriteOutcome outcome, const std::string& path) {
  // The path minus its directory: "/n/CATEG.NET" gives "CATEG.NET".
  const std::string name = NormalizePath(path).substr(DirectoryOf(path).size());
  return outcome == WriteOutcome::kNotOpened ? "cannot open " + name
                                             : "cannot write " + name;
}
