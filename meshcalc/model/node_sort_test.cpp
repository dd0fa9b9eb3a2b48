/*
 * Tests the sorts of node_sort against the reference selection sort and against std::sort, on
 * random input from fixed seeds so that failures repeat. Records carry their original position or
 * a value derived from their key in speed. This makes a misplaced duplicate, or a record separated
 * from its key, visible. The part buffer tests check the deleted-first, then ascending order and
 * the stability among deleted records.
 */
#include "meshcalc/model/node_sort.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

// Records that differ in more than their numbers, so that the order of
// duplicates shows.
std::vector<NodeRecord> RandomRecords(std::mt19937* random, size_t count, uint32_t range) {
  std::vector<NodeRecord> records(count);
  for (size_t i = 0; i < count; ++i) {
    // range bounds the system numbers: with range 1 every record has number 0, and with 65536
    // duplicates are rare.
    records[i] = model_testing::Node(static_cast<uint16_t>((*random)() % range));
    // speed keeps the original position, so records of the same number stay distinguishable.
    records[i].speed = static_cast<uint16_t>(i);
  }
  return records;
}

TEST(NodeSortTest, TournamentSortMatchesSelectionSortRecordForRecord) {
  std::mt19937 random(777);
  const uint32_t ranges[] = {1, 2, 5, 50, 1000, 65536};
  for (int round = 0; round < 60; ++round) {
    // count runs over 0..399, so empty and one-record tables are covered.
    const size_t count = random() % 400;
    const std::vector<NodeRecord> input = RandomRecords(&random, count, ranges[round % 6]);
    std::vector<NodeRecord> slow = input;
    std::vector<NodeRecord> fast = input;
    std::vector<uint32_t> slow_keys(count);
    std::vector<uint32_t> fast_keys(count);
    for (size_t i = 0; i < count; ++i) slow_keys[i] = fast_keys[i] = input[i].system;
    std::vector<NodeRecord> distinct = input;
    std::vector<uint32_t> distinct_keys = fast_keys;
    // All three sorts start from identical records and keys, and the selection sort gives the
    // expected result.
    reference::SelectionSortNodes(&slow, &slow_keys);
    TournamentSortNodes(&fast, &fast_keys);
    SortDistinctOrTournament(&distinct, &distinct_keys);
    ASSERT_EQ(slow_keys, fast_keys);
    ASSERT_EQ(slow_keys, distinct_keys);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(slow[i].system, fast[i].system) << i;
      // Equal systems with different speeds mean that a duplicate landed somewhere other than
      // where the selection sort's exchanges put it.
      ASSERT_EQ(slow[i].speed, fast[i].speed) << "duplicate order differs at " << i;
      ASSERT_EQ(slow[i].speed, distinct[i].speed) << i;
    }
    for (size_t i = 1; i < count; ++i) ASSERT_LE(fast_keys[i - 1], fast_keys[i]);
  }
}

// Distinct keys in every arrangement of cycles: the records move along
// the cycles of the permutation, and each reaches its place.
TEST(NodeSortTest, DistinctKeysSortedByMovingEachRecordOnce) {
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    const size_t count = random() % 300;
    std::vector<uint32_t> numbers(65536);
    for (uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    // Drawing from a shuffle of all 65536 numbers keeps the keys distinct, so
    // SortDistinctOrTournament takes its single-move path.
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::vector<uint32_t> keys(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(count));
    // Sorted keys give the identity permutation, in which every position is already settled.
    if (round % 3 == 0) std::sort(keys.begin(), keys.end());  // already in order
    std::vector<NodeRecord> records(count);
    for (size_t i = 0; i < count; ++i) {
      records[i] = model_testing::Node(static_cast<uint16_t>(keys[i]));
      // speed is derived from the key, truncated to 16 bits, so a record moved away from its key
      // fails the check.
      records[i].speed = static_cast<uint16_t>(keys[i] * 7);
    }
    SortDistinctOrTournament(&records, &keys);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(records[i].system, keys[i]);
      ASSERT_EQ(records[i].speed, static_cast<uint16_t>(keys[i] * 7));
      if (i > 0) {
        ASSERT_LT(keys[i - 1], keys[i]);
      }
    }
  }
}

TEST(NodeSortTest, PartBufferIsStableAmongDeletedRecords) {
  std::vector<NodeRecord> records;
  for (uint16_t s : {9, 0xFFFF, 3, 0xFFFF, 0, 0xFFFF}) records.push_back(model_testing::Node(s));
  for (size_t i = 0; i < records.size(); ++i) records[i].speed = static_cast<uint16_t>(i);
  SortPartBuffer(&records);
  std::vector<uint16_t> speeds;
  for (const NodeRecord& r : records) speeds.push_back(r.speed);
  // The deleted records at positions 1, 3 and 5 come first in input order, then 0 (position 4), 3
  // (position 2) and 9 (position 0).
  EXPECT_EQ(speeds, (std::vector<uint16_t>{1, 3, 5, 4, 2, 0}));
}

TEST(NodeSortTest, SelectionSortIsNotStableAndTheFastSortFollowsIt) {
  // 5a 5b 1: position 0 swaps with the 1, so 5a lands behind 5b.
  std::vector<NodeRecord> records = {model_testing::Node(5), model_testing::Node(5),
                                     model_testing::Node(1)};
  for (size_t i = 0; i < records.size(); ++i) records[i].speed = static_cast<uint16_t>(i);
  NetworkModel model;
  model.node_table = records;
  SetQuiet(true);
  // The default sorter meets the duplicate 5 and falls back to the tournament. At q=1 it must find
  // 5b first and leave it in place, as the selection sort does.
  SortNodeTable(&model);
  ASSERT_EQ(model.node_table.size(), 3u);
  EXPECT_EQ(model.node_table[0].speed, 2);
  EXPECT_EQ(model.node_table[1].speed, 1);
  EXPECT_EQ(model.node_table[2].speed, 0);
  EXPECT_EQ(model.node_keys, (std::vector<uint32_t>{1, 5, 5}));
}

TEST(NodeSortTest, PartBufferPutsDeletedRecordsFirstThenAscending) {
  std::vector<NodeRecord> records = {model_testing::Node(40000), model_testing::Node(7),
                                     model_testing::Node(kDeletedSystem),
                                     model_testing::Node(20000), model_testing::Node(1)};
  SortPartBuffer(&records);
  std::vector<uint16_t> order;
  for (const NodeRecord& r : records) order.push_back(r.system);
  // 40000 and 7 lie more than 32767 apart, yet the ranks (system + 1, deleted 0) still put 40000
  // last.
  EXPECT_EQ(order, (std::vector<uint16_t>{kDeletedSystem, 1, 7, 20000, 40000}));
}

// The radix sort against std::sort on random ranks: few distinct ones (long
// runs of equal ranks), 16-bit system numbers, and ranks of 17 and 32 bits.
TEST(NodeSortTest, RadixSortOfRankedPositionsMatchesAnOrdinarySort) {
  std::mt19937 random(2027);
  // Range 1 makes every rank 0, so no radix pass runs at all. Ranks above 11 bits need a second
  // pass, and ranks up to 32 bits need a third.
  for (uint64_t range : {uint64_t{1}, uint64_t{3}, uint64_t{65536}, uint64_t{65537},
                         uint64_t{1} << 32}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{100}, size_t{5000}}) {
      SCOPED_TRACE(std::to_string(n) + " values, ranks below " + std::to_string(range));
      std::vector<uint64_t> order(n);
      // Positions ascend from 0 in the low word, the precondition of SortRankedPositions.
      for (size_t i = 0; i < n; ++i) order[i] = (random() % range) << 32 | i;
      std::vector<uint64_t> expected = order;
      std::sort(expected.begin(), expected.end());
      SortRankedPositions(&order);
      EXPECT_EQ(order, expected);
    }
  }
}

}  // namespace
