/*
 * Checks that DiskAt turns a change list and a power cut into exactly the disks the header's rules
 * allow, and that SyncBoundaries, SaveChanges/LoadChanges and WriteDisk behave. The small builders
 * below make RecordedChange values by hand, and From turns a plain map into a ContentsBefore.
 * Outcomes runs DiskAt over many seeds and gathers every distinct files map. The tests can then
 * compare the whole set of reachable disks with a set listed in full. The disk tests each get a
 * fresh temporary directory, which is removed afterwards.
 */
#include "common/testing/power_cut.h"

#include <gtest/gtest.h>

#include <set>

#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace testing_support {
namespace {

// A kWrite change; the other fields keep their defaults.
RecordedChange Write(const std::string& path, int64_t offset, const std::string& bytes) {
  RecordedChange c;
  c.kind = RecordedChange::kWrite;
  c.path = path;
  c.offset = offset;
  c.bytes = bytes;
  return c;
}
// A change that needs only a kind and a path, such as create, sync, delete, directory sync or make
// directory.
RecordedChange On(RecordedChange::Kind kind, const std::string& path) {
  RecordedChange c;
  c.kind = kind;
  c.path = path;
  return c;
}
RecordedChange Rename(const std::string& from, const std::string& to) {
  RecordedChange c = On(RecordedChange::kRename, from);
  c.target = to;
  return c;
}
// A kTruncate to length; replaying it may shorten or lengthen the file.
RecordedChange Cut(const std::string& path, int64_t length) {
  RecordedChange c = On(RecordedChange::kTruncate, path);
  c.length = length;
  return c;
}

using Files = std::map<std::string, std::optional<std::string>>;

// The map is captured by value, so the returned function stays valid after the caller's map is
// gone. A path missing from the map reads as nullopt, just as one mapped to kNone does.
ContentsBefore From(const Files& before) {
  return [before](const std::string& path) -> std::optional<std::string> {
    const auto found = before.find(path);
    return found == before.end() ? std::nullopt : found->second;
  };
}

// Every distinct disk the changes can leave at the end, over many seeds.
std::set<Files> Outcomes(const std::vector<RecordedChange>& changes, const Files& before,
                         int keep_percent = 50, int seeds = 400) {
  // Each seed cuts at changes.size(), after every change, so only the keep-or-lose draws vary
  // between runs. Every expected disk must turn up among the seeds for the set comparison to pass.
  std::set<Files> seen;
  for (int seed = 0; seed < seeds; ++seed) {
    seen.insert(DiskAt(changes, PowerCut{changes.size(), static_cast<uint64_t>(seed), keep_percent},
                       From(before))
                    .files);
  }
  return seen;
}

// An empty optional, written in expected maps to mean no file under that path.
const std::optional<std::string> kNone;

// Which disks a short run can leave, listed whole: what was synced is
// always there, the rest comes in every combination.
TEST(PowerCutTest, EachChangeNotYetDurableIsKeptOrLostOnItsOwn) {
  // In the first case the write and the rename are each kept or lost, giving four disks: neither
  // kept (A old), only the write (A new), only the rename (B old), both (B new). The rename
  // carries the file by identity. In the in-place case, a lost cut with a kept write leaves "ab"
  // over "old", which reads "abd". In the last case, a lost write at 3 with a kept write at 4
  // leaves a zero byte at 3, which gives "old\0y".
  const struct Case {
    const char* name;
    std::vector<RecordedChange> changes;
    Files before;
    std::set<Files> expected;
  } cases[] = {
      {"an unsynced write, then a rename without a directory sync",
       {Write("/d/A", 0, "new"), Rename("/d/A", "/d/B")},
       {{"/d/A", "old"}},
       {{{"/d/A", "old"}, {"/d/B", kNone}},
        {{"/d/A", "new"}, {"/d/B", kNone}},
        {{"/d/A", kNone}, {"/d/B", "old"}},
        {{"/d/A", kNone}, {"/d/B", "new"}}}},
      {"a synced write, then a rename without a directory sync",
       {Write("/d/A", 0, "new"), On(RecordedChange::kSync, "/d/A"), Rename("/d/A", "/d/B")},
       {{"/d/A", "old"}},
       {{{"/d/A", "new"}, {"/d/B", kNone}}, {{"/d/A", kNone}, {"/d/B", "new"}}}},
      {"written beside, synced, renamed over, directory synced",
       {On(RecordedChange::kCreate, "/d/T"), Write("/d/T", 0, "new"),
        On(RecordedChange::kSync, "/d/T"), Rename("/d/T", "/d/F"),
        On(RecordedChange::kSyncDirectory, "/d")},
       {{"/d/F", "old"}},
       {{{"/d/T", kNone}, {"/d/F", "new"}}}},
      {"written beside and synced, renamed over without a directory sync: old or new, never "
       "short",
       {On(RecordedChange::kCreate, "/d/T"), Write("/d/T", 0, "new"),
        On(RecordedChange::kSync, "/d/T"), Rename("/d/T", "/d/F")},
       {{"/d/F", "old"}},
       {{{"/d/T", kNone}, {"/d/F", "old"}},
        {{"/d/T", "new"}, {"/d/F", "old"}},
        {{"/d/T", kNone}, {"/d/F", "new"}}}},
      {"rewritten in place without a sync: cut and write each kept or lost",
       {Cut("/d/F", 0), Write("/d/F", 0, "ab")},
       {{"/d/F", "old"}},
       {{{"/d/F", "old"}}, {{"/d/F", ""}}, {{"/d/F", "abd"}}, {{"/d/F", "ab"}}}},
      {"a delete after a synced write, the directory synced",
       {Write("/d/A", 3, "+"), On(RecordedChange::kSync, "/d/A"),
        On(RecordedChange::kDelete, "/d/A"), On(RecordedChange::kSyncDirectory, "/d/")},
       {{"/d/A", "old"}},
       {{{"/d/A", kNone}}}},
      {"an unsynced delete",
       {On(RecordedChange::kDelete, "/d/A")},
       {{"/d/A", "old"}},
       {{{"/d/A", kNone}}, {{"/d/A", "old"}}}},
      {"a directory sync covers only its own directory",
       {On(RecordedChange::kDelete, "/d/A"), On(RecordedChange::kSyncDirectory, "/e")},
       {{"/d/A", "old"}},
       {{{"/d/A", kNone}}, {{"/d/A", "old"}}}},
      {"an append past a lost write leaves a hole of zeros",
       {Write("/d/A", 3, "x"), Write("/d/A", 4, "y")},
       {{"/d/A", "old"}},
       {{{"/d/A", "old"}},
        {{"/d/A", "oldx"}},
        {{"/d/A", std::string("old\0y", 5)}},
        {{"/d/A", "oldxy"}}}},
  };
  // The whole set is compared, so an extra reachable disk fails the test just as a missing one
  // does.
  for (const Case& c : cases) {
    EXPECT_EQ(Outcomes(c.changes, c.before), c.expected) << c.name;
  }
}

// A cut at n applies only changes[0..n). At cut 1 the write of "1" is not yet synced, so "0" or
// "1" may remain. At cut 2 the sync makes "1" certain, and cut 3 again allows "1" or "2".
TEST(PowerCutTest, NothingAfterTheCutReachesTheDisk) {
  const std::vector<RecordedChange> changes = {Write("/d/A", 0, "1"),
                                               On(RecordedChange::kSync, "/d/A"),
                                               Write("/d/A", 0, "2"),
                                               On(RecordedChange::kSync, "/d/A")};
  const Files before = {{"/d/A", "0"}};
  const struct Case {
    size_t cut;
    std::set<Files> expected;
  } cases[] = {
      {0, {{{"/d/A", "0"}}}},
      {1, {{{"/d/A", "0"}}, {{"/d/A", "1"}}}},
      {2, {{{"/d/A", "1"}}}},
      {3, {{{"/d/A", "1"}}, {{"/d/A", "2"}}}},
      {4, {{{"/d/A", "2"}}}},
  };
  for (const Case& c : cases) {
    std::set<Files> seen;
    for (uint64_t seed = 0; seed < 100; ++seed) {
      Files files = DiskAt(changes, PowerCut{c.cut, seed, 50}, From(before)).files;
      // At cut 0 no change has been applied, so DiskAt lists no path; the test puts the old tree
      // in its place so the expected sets can name the file.
      if (files.empty()) files = before;  // nothing touched yet: the disk as it was
      seen.insert(files);
    }
    EXPECT_EQ(seen, c.expected) << "cut " << c.cut;
  }
}

// A write over several sectors may keep any of them; each sector is either
// all old or all new, and both torn shapes show up.
TEST(PowerCutTest, AnUnsyncedWriteTearsAtSectorBoundaries) {
  // The write covers [100, 1536): 412 bytes of sector 0, all of sector 1 and all of sector 2.
  // Sectors are counted from the start of the file, not from the write, and the file keeps its
  // 1536 bytes.
  const std::string old_bytes(1536, 'o');
  const std::string new_bytes = std::string(512, 'a') + std::string(512, 'b') + std::string(412, 'c');
  const std::vector<RecordedChange> changes = {Write("/d/F", 100, new_bytes)};
  std::set<std::string> shapes;
  for (uint64_t seed = 0; seed < 300; ++seed) {
    const DiskAfterCut disk =
        DiskAt(changes, PowerCut{1, seed, 50}, From({{"/d/F", old_bytes}}));
    const std::string file = *disk.files.at("/d/F");
    ASSERT_EQ(file.size(), old_bytes.size()) << seed;
    std::string shape;
    for (size_t sector = 0; sector < 3; ++sector) {
      // Each sector is clamped to the written range, so sector 0 is [100, 512) and sector 2 is
      // [1024, 1536).
      const size_t from = std::max<size_t>(sector * 512, 100);
      const size_t to = std::min<size_t>((sector + 1) * 512, 100 + new_bytes.size());
      const std::string got = file.substr(from, to - from);
      const bool is_old = got == old_bytes.substr(from, to - from);
      // The new bytes are indexed from the write's start, 100 bytes into the file.
      const bool is_new = got == new_bytes.substr(from - 100, to - from);
      ASSERT_TRUE(is_old || is_new) << "seed " << seed << ", sector " << sector;
      shape += is_new ? 'N' : 'O';
    }
    EXPECT_EQ(file.substr(0, 100), old_bytes.substr(0, 100));
    // Nothing is reported lost or torn exactly when all three sectors are new.
    EXPECT_EQ(disk.lost.empty(), shape == "NNN") << seed;
    shapes.insert(shape);
  }
  // All eight shapes appear, so each sector is kept on its own, from the whole write lost (OOO) to
  // the whole write kept (NNN).
  EXPECT_EQ(shapes, (std::set<std::string>{"OOO", "OON", "ONO", "ONN", "NOO", "NON", "NNO", "NNN"}));
}

// At 0, A keeps its synced "A1" and the unsynced "A2" is lost. N's content was synced, but its
// name in /d never was, so N is absent. The unsynced delete is lost, so B stays. At 100, every
// change is kept.
TEST(PowerCutTest, KeepPercentZeroKeepsOnlyWhatWasDurableAndHundredKeepsAll) {
  const std::vector<RecordedChange> changes = {
      Write("/d/A", 0, "A1"), On(RecordedChange::kSync, "/d/A"), Write("/d/A", 0, "A2"),
      On(RecordedChange::kCreate, "/d/N"), Write("/d/N", 0, "n"), On(RecordedChange::kSync, "/d/N"),
      On(RecordedChange::kDelete, "/d/B")};
  const Files before = {{"/d/A", "A0"}, {"/d/B", "b"}};
  EXPECT_EQ(Outcomes(changes, before, 0, 20),
            (std::set<Files>{{{"/d/A", "A1"}, {"/d/B", "b"}, {"/d/N", kNone}}}));
  EXPECT_EQ(Outcomes(changes, before, 100, 20),
            (std::set<Files>{{{"/d/A", "A2"}, {"/d/B", kNone}, {"/d/N", "n"}}}));
}

// At 0 and 100 per cent a write over several sectors is never torn: 100 is
// a kill, where the page cache reaches the disk whole.
TEST(PowerCutTest, NoTornWritesWhenEverythingOrNothingIsKept) {
  // The 2000 bytes span four sectors, yet only one disk appears at each extreme.
  const std::string bytes(2000, 'n');
  const std::vector<RecordedChange> changes = {Write("/d/A", 0, bytes)};
  EXPECT_EQ(Outcomes(changes, {{"/d/A", ""}}, 0, 100), (std::set<Files>{{{"/d/A", ""}}}));
  EXPECT_EQ(Outcomes(changes, {{"/d/A", ""}}, 100, 100), (std::set<Files>{{{"/d/A", bytes}}}));
}

TEST(PowerCutTest, TheSameCutAndSeedGiveTheSameDisk) {
  std::vector<RecordedChange> changes;
  // Forty one-byte writes at offsets 0 to 39; the cut at 30 applies the first thirty of them.
  for (int i = 0; i < 40; ++i) changes.push_back(Write("/d/A", i, std::string(1, 'a' + i % 26)));
  const PowerCut cut{30, 7, 50};
  const DiskAfterCut first = DiskAt(changes, cut, From({}));
  EXPECT_EQ(DiskAt(changes, cut, From({})).files, first.files);
  EXPECT_EQ(DiskAt(changes, cut, From({})).lost, first.lost);
  // Seed 8 is asserted to give a different disk from seed 7 for these changes, which shows that
  // the seed drives the draws.
  EXPECT_NE(DiskAt(changes, PowerCut{30, 8, 50}, From({})).files, first.files);
}

TEST(PowerCutTest, SyncBoundariesFollowEachSyncAndEndAtTheEnd) {
  const std::vector<RecordedChange> changes = {
      Write("/d/A", 0, "x"), On(RecordedChange::kSync, "/d/A"), Rename("/d/A", "/d/B"),
      On(RecordedChange::kSyncDirectory, "/d"), Write("/d/B", 0, "y")};
  // Syncs at indices 1 and 3 give boundaries 2 and 4, and the end gives 5. An empty list still
  // yields the end, 0.
  EXPECT_EQ(SyncBoundaries(changes), (std::vector<size_t>{2, 4, 5}));
  EXPECT_EQ(SyncBoundaries({}), (std::vector<size_t>{0}));
}

class PowerCutDiskTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = PlatformMakeTempDirectory(); }
  void TearDown() override { PlatformRemoveTree(root_); }
  std::string root_;
};

TEST_F(PowerCutDiskTest, SavedChangesLoadBackTheSame) {
  // An offset above 32 bits and bytes with an embedded NUL check that the saved form keeps both
  // whole.
  std::vector<RecordedChange> changes = {Write("/d/A", 5000000000ll, std::string("a\0b", 3)),
                                         Cut("/d/A", 3), Rename("/d/A", "/d/B"),
                                         On(RecordedChange::kMakeDirectory, "/d/E")};
  ASSERT_TRUE(SaveChanges(changes, root_ + "changes"));
  std::vector<RecordedChange> loaded;
  ASSERT_TRUE(LoadChanges(root_ + "changes", &loaded));
  ASSERT_EQ(loaded.size(), changes.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(loaded[i].kind, changes[i].kind) << i;
    EXPECT_EQ(loaded[i].path, changes[i].path) << i;
    EXPECT_EQ(loaded[i].target, changes[i].target) << i;
    EXPECT_EQ(loaded[i].offset, changes[i].offset) << i;
    EXPECT_EQ(loaded[i].bytes, changes[i].bytes) << i;
    EXPECT_EQ(loaded[i].length, changes[i].length) << i;
  }
  // A file cut to its first 30 bytes must be rejected, and so must a file that does not exist.
  WriteWholeFile(root_ + "short", ReadWholeFile(root_ + "changes").substr(0, 30));
  EXPECT_FALSE(LoadChanges(root_ + "short", &loaded));
  EXPECT_FALSE(LoadChanges(root_ + "missing", &loaded));
}

// The disk is written onto the tree: files made, replaced and deleted; a
// file in a directory the disk lost is not there.
TEST_F(PowerCutDiskTest, TheDiskIsWrittenOntoTheTree) {
  // KEEP is not among disk.files, and WriteDisk must leave it as it was.
  WriteWholeFile(root_ + "KEEP", "keep");
  WriteWholeFile(root_ + "GONE", "gone");
  WriteWholeFile(root_ + "OLD", "old and long");
  DiskAfterCut disk;
  disk.directories_made = {root_ + "MADE"};
  disk.directories_lost = {root_ + "LOST"};
  // OLD's new contents are shorter than the old ones, so the whole file must be replaced, not
  // overwritten in place. LOST/IN's parent directory was lost, so neither it nor LOST is created.
  // MADE must be made before MADE/IN can be written.
  disk.files = {{root_ + "GONE", kNone},
                {root_ + "OLD", "new"},
                {root_ + "MADE/IN", "in"},
                {root_ + "LOST/IN", "lost"},
                {root_ + "NEW", ""}};
  // Skipping the file under a lost directory still counts as success.
  ASSERT_TRUE(WriteDisk(disk));
  EXPECT_EQ(ReadWholeFile(root_ + "KEEP"), "keep");
  EXPECT_FALSE(PathExists(root_ + "GONE"));
  EXPECT_EQ(ReadWholeFile(root_ + "OLD"), "new");
  EXPECT_EQ(ReadWholeFile(root_ + "MADE/IN"), "in");
  EXPECT_FALSE(PathExists(root_ + "LOST"));
  EXPECT_TRUE(PathExists(root_ + "NEW"));
  EXPECT_EQ(ReadWholeFile(root_ + "NEW"), "");
}

}  // namespace
}  // namespace testing_support
