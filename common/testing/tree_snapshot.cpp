/*
 * Records each entry below root as a map from its path relative to root to a line of its kind,
 * permission bits and modification time, followed for regular files by its size and whole
 * contents. TreeDifferences then compares two such maps key by key, so any change to any of those
 * values shows up as a changed path.
 */
#include "common/testing/tree_snapshot.h"

#include <filesystem>

#include "common/testing/installation.h"

namespace testing_support {

namespace fs = std::filesystem;

TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot snapshot;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path path = it->path();
    // symlink_status describes a link itself rather than what it points to, so a changed link
    // target still counts as a change of the link's kind.
    const fs::file_status status = fs::symlink_status(path, ec);
    const auto stamp = fs::last_write_time(path, ec).time_since_epoch().count();
    std::string entry = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<unsigned>(status.permissions())) + " " +
                        std::to_string(stamp);
    if (fs::is_regular_file(status)) {
      entry += " " + std::to_string(fs::file_size(path, ec)) + "\n" + ReadWholeFile(path.string());
    }
    // std::map keeps its keys sorted, so both loops of TreeDifferences visit paths in name order.
    snapshot[fs::relative(path, root, ec).string()] = entry;
  }
  return snapshot;
}

std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::string out;
  // Removed and changed paths come first, from before; added ones follow, from after. For example,
  // before {a, b} and after {b with new contents, c} give "removed: a\nchanged: b\nadded: c\n".
  for (const auto& [name, entry] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      out += "removed: " + name + "\n";
    } else if (found->second != entry) {
      out += "changed: " + name + "\n";
    }
  }
  for (const auto& [name, entry] : after) {
    if (before.count(name) == 0) out += "added: " + name + "\n";
  }
  return out;
}

}  // namespace testing_support
