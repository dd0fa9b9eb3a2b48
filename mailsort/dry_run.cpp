#include "mailsort/dry_run.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "mailsort/core/message_outcome.h"
#include "mailsort/mailsort_run.h"

namespace {

// One directory of the installation and where its copy lies.
struct Mirrored {
  std::string original;  // as the configuration spells it
  std::string key;       // normalized, with a trailing '/'
  std::string copy;      // in the private directory, with a trailing '/'
};

std::string DirectoryKey(const std::string& directory) {
  std::string key = NormalizePath(directory);
  if (key.empty()) key = "./";
  if (key.back() != '/') key += '/';
  return key;
}

class Mirror {
 public:
  explicit Mirror(std::string root) : root_(std::move(root)) {}

  // The copy of directory, taken into the mirror on first use.
  const std::string& CopyOf(const std::string& directory) {
    const std::string key = DirectoryKey(directory);
    for (const Mirrored& m : dirs_) {
      if (m.key == key) return m.copy;
    }
    dirs_.push_back({directory, key, root_ + Format("d%zu/", dirs_.size())});
    return dirs_.back().copy;
  }

  const std::vector<Mirrored>& Directories() const { return dirs_; }

  // The text with every copy's path turned back into its original.
  std::string Original(std::string text) const {
    for (const Mirrored& m : dirs_) {
      for (size_t at = text.find(m.copy); at != std::string::npos;
           at = text.find(m.copy, at + m.original.size())) {
        text.replace(at, m.copy.size(), m.original);
      }
    }
    return text;
  }

 private:
  std::string root_;
  std::vector<Mirrored> dirs_;
};

std::optional<std::string> ReadFile(const std::string& path) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  int64_t got = 0;
  while ((got = PlatformRead(handle, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  CloseFile(handle);
  if (got < 0) return std::nullopt;
  return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  request.create = true;
  request.truncate = true;
  OpenError error = OpenError::kNone;
  const int handle = PlatformOpen(path, request, &error);
  if (handle < 1) return false;
  const bool written =
      bytes.empty() || PlatformWrite(handle, bytes.data(), bytes.size()) ==
                           static_cast<int64_t>(bytes.size());
  PlatformClose(handle);
  return written;
}

// Copies the files of from into to, and those of its subdirectories down to
// depth levels. Returns the first file that could not be copied, or "".
std::string CopyDirectory(const std::string& from, const std::string& to, int depth) {
  if (!PlatformMakeDirectory(to)) return to;
  for (const std::string& name : PlatformFindFiles(from, "*")) {
    const std::optional<std::string> bytes = ReadFile(from + name);
    if (!bytes || !WriteFile(to + name, *bytes)) return from + name;
    PlatformCopyStamp(from + name, to + name);
  }
  if (depth == 0) return "";
  for (const std::string& name : PlatformFindDirectories(from)) {
    const std::string failed = CopyDirectory(from + name + "/", to + name + "/", depth - 1);
    if (!failed.empty()) return failed;
  }
  return "";
}

// Writes text into a fixed field of width bytes, NUL-terminated.
bool PutField(std::string* image, size_t offset, size_t width, const std::string& text) {
  if (text.size() >= width) return false;
  if (image->size() < offset + width) image->resize(offset + width, '\0');
  std::memset(image->data() + offset, 0, width);
  std::memcpy(image->data() + offset, text.data(), text.size());
  return true;
}

// Makes the copy of the installation the run will work on: every directory
// of the run copied, the configuration and the network table naming the
// copies. Returns "" when done, else what could not be copied.
std::string MakeMirror(const StartupArgs& args, const RunValues& probe, Mirror* mirror,
                       const std::string& root) {
  const std::string data = mirror->CopyOf(probe.data_directory);
  const std::string text = mirror->CopyOf(probe.text_directory);
  const std::string log = mirror->CopyOf(probe.log_directory);
  std::vector<std::string> networks;
  for (const NetworkRecord& network : probe.networks) {
    networks.push_back(mirror->CopyOf(network.net_directory));
  }
  for (const Mirrored& m : mirror->Directories()) {
    if (!PlatformDirectoryExists(m.key)) continue;  // the run finds it missing too
    // Message texts of an area may lie in a subdirectory named after it.
    const int depth = m.key == DirectoryKey(probe.text_directory) ? 1 : 0;
    const std::string failed = CopyDirectory(m.key, m.copy, depth);
    if (!failed.empty()) return failed;
  }

  std::optional<std::string> config = ReadFile(args.config_path);
  if (!config) return args.config_path;
  if (!PutField(&*config, 42, 81, text) || !PutField(&*config, 123, 81, log) ||
      !PutField(&*config, 204, 81, data)) {
    return args.config_path;
  }
  if (!WriteFile(root + "CONFIG.DAT", *config)) return root + "CONFIG.DAT";

  // The network table lies in the data directory, so its copy is there.
  const std::string table_path = NetworksTableName(data);
  if (PlatformFileExists(table_path)) {
    std::optional<std::string> table = ReadFile(table_path);
    if (!table) return NetworksTableName(probe.data_directory);
    for (size_t at = 0, i = 0; at + kNetworkRecordSize <= table->size() && i < networks.size();
         at += kNetworkRecordSize, ++i) {
      if (!PutField(&*table, at + 17, 69, networks[i])) {
        return NetworksTableName(probe.data_directory);
      }
    }
    if (!WriteFile(table_path, *table)) return NetworksTableName(probe.data_directory);
  }
  return "";
}

int64_t FileLengthOf(const std::string& path) {
  FileIdentity identity;
  return PlatformIdentifyPath(path, &identity) ? identity.size : 0;
}

// The report: each message's outcomes, the programs not run, the log lines
// and the exit status.
std::string Report(const Mirror& mirror, const std::string& log_gained, int status) {
  std::string out = "Dry run on a copy; nothing in the installation is changed.\n";
  for (const JournalEntry& entry : OutcomeJournal()) {
    const NetMessageHeader& h = entry.header;
    std::string outcomes;
    for (const MessageOutcome& outcome : entry.outcomes) {
      outcomes += (outcomes.empty() ? "" : "; ") + mirror.Original(OutcomeText(outcome));
    }
    out += Format("@%-7llu %u/%u from #%u @%u to #%u @%u: %s\n",
                  static_cast<unsigned long long>(entry.offset), h.main_type, h.minor_type,
                  h.from_user, h.from_system, h.to_user, h.to_system, outcomes.c_str());
  }
  for (const std::string& program : ProgramsNotRun()) {
    out += "not run: " + mirror.Original(program) + "\n";
  }
  out += "Log lines the run would write:\n";
  const std::string lines = mirror.Original(log_gained);
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\n";
    start = end + 1;
  }
  out += Format("The run would end with exit status %d.\n", status);
  return out;
}

}  // namespace

bool IsDryRunArgument(const std::string& argument) {
  return argument == "--dry-run" || argument == "-n";
}

int RunDryRun(const StartupArgs& args) {
  // The configuration as the run would read it, only to learn its
  // directories; a missing one ends the dry run as it ends the run.
  RunValues probe;
  const int loaded = LoadConfiguration(args, kCouldNotRun, &probe);
  if (loaded != kContinue) return loaded;

  const std::string root = PlatformMakeTempDirectory();
  if (root.empty()) {
    ErrorLine("mailsort: no temporary directory for the dry run's copy");
    return kCouldNotRun;
  }
  Mirror mirror(root);
  const std::string failed = MakeMirror(args, probe, &mirror, root);
  if (!failed.empty()) {
    PlatformRemoveTree(root);
    ErrorLine(Format("mailsort: %s cannot be copied for the dry run; nothing was done",
                     failed.c_str()));
    return kCouldNotRun;
  }

  const std::string log_path = NetworkLogName(mirror.CopyOf(probe.log_directory));
  const int64_t log_before = FileLengthOf(log_path);
  StartupArgs copy_args = args;
  copy_args.config_path = root + "CONFIG.DAT";
  copy_args.dry_run = true;
  StartOutcomeJournal();
  std::string console;
  std::vector<std::string> error_lines;
  SetConsoleCapture(&console);
  SetErrorLineCapture(&error_lines);
  const int status = RunMailsort(copy_args);
  SetErrorLineCapture(nullptr);
  SetConsoleCapture(nullptr);

  std::string gained;
  if (const std::optional<std::string> log = ReadFile(log_path)) {
    if (static_cast<int64_t>(log->size()) > log_before) {
      gained = log->substr(static_cast<size_t>(log_before));
    }
  }
  PlatformRemoveTree(root);
  ConsoleWrite(Report(mirror, gained, status));
  // The run's own lines for its status, naming the board's paths.
  for (const std::string& line : error_lines) ErrorLine(mirror.Original(line));
  return status;
}
