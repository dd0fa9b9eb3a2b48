// A record of everything in a directory tree (names, kinds, permissions,
// modification times to the nanosecond, and file contents), so that a test
// can show that a program left an installation exactly as it found it.
#ifndef NETMAIL_COMMON_TESTING_TREE_SNAPSHOT_H_
#define NETMAIL_COMMON_TESTING_TREE_SNAPSHOT_H_

#include <map>
#include <string>

namespace testing_support {

// Relative path -> "kind perms mtime size" plus, for files, the contents.
using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot SnapshotTree(const std::string& root);

// Human-readable list of what differs ("" when the two are equal).
std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_TREE_SNAPSHOT_H_
