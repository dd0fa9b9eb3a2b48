/*
 * Checks the CONNECT.NET parser and the CONNECT part readers against fixed texts, against a sorted
 * node table that prices the links, and against the reference reader. Random texts of valid and
 * damaged items are parsed three ways: whole, through a file window of many sizes, and in pieces
 * from memory. All three must give the same entries, neighbours and bit-identical costs. Every
 * model is built by ModelWith, so the node table is sorted before any parse asks LinkSpeed for a
 * price.
 */
#include "meshcalc/model/connect_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/node_sort.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

using model_testing::Node;
using model_testing::ScratchNetwork;

// Rounds as the parser's formula does: the product is held in a float before the division, so
// figure times 216 is rounded to single precision first. For example, 1.0 at speed 300 gives 216 /
// 300, which is about 0.72.
float Priced(float figure, float speed) {
  const float scaled = figure * 216.0f;
  return scaled / speed;
}

// SetQuiet keeps the sort from showing progress during tests. The sort has to run before parsing
// because LinkSpeed reads the index built from the sorted table.
NetworkModel ModelWith(std::vector<NodeRecord> nodes) {
  NetworkModel model;
  model.node_table = std::move(nodes);
  SetQuiet(true);
  SortNodeTable(&model);
  return model;
}

// Each case lists the systems of the entries in order and each entry's neighbours. A tab joins
// "1.00\t9=1.00" into a single figure, so 9 is lost. An item such as "9" with no '=' takes no
// slot. "@5 @6" shows that an empty block keeps its entry unless it is the last one.
TEST(ConnectNetTest, ItemsSeparatorsAndBlocks) {
  struct Case {
    const char* text;
    std::vector<uint16_t> systems;
    std::vector<std::vector<uint16_t>> neighbors;
  } cases[] = {
      {"@5 7=1.00 9 11=2", {5}, {{7, 11}}},
      {"@5 7=1.00\t9=1.00", {5}, {{7}}},
      {"~77 stamp\r\n@5\r\n 7=1\r\n\r\n 8=2 @6 9=1", {5, 6}, {{7, 8}, {9}}},
      {"@5 @6 7=1 @8 9", {5, 6}, {{}, {7}}},  // last block without '=' makes no entry
      {"@5 7=1 @8 9 @9 1=1", {5, 8, 9}, {{7}, {}, {1}}},
      {"no blocks at all", {}, {}},
  };
  // Each case gets a fresh model, so no table carries over between texts.
  for (const Case& c : cases) {
    NetworkModel model = ModelWith({});
    ParseConnectNet(c.text, &model);
    // The table counts as read even when the text has no '@' and gives no entries.
    EXPECT_TRUE(model.has_connect_table);
    ASSERT_EQ(model.connect_table.size(), c.systems.size()) << c.text;
    for (size_t i = 0; i < c.systems.size(); ++i) {
      EXPECT_EQ(model.connect_table[i].system, c.systems[i]) << c.text;
      const std::span<uint16_t> neighbors = model.connect_table[i].neighbors;
      EXPECT_EQ(std::vector<uint16_t>(neighbors.begin(), neighbors.end()), c.neighbors[i])
          << c.text;
      // Costs run parallel to neighbours, one cost per neighbour.
      EXPECT_EQ(model.connect_table[i].costs.size(), c.neighbors[i].size());
    }
  }
}

// Systems 1 and 2 both carry kFlagBar, 3 has no flags and 14400, 4 has 2400 and 5 has 1200. System
// 99 is in no record, so its links use the speed the test expects for unknowns.
TEST(ConnectNetTest, CostsArePricedInSinglePrecision) {
  NetworkModel model = ModelWith({Node(1, 9600, kFlagBar), Node(2, 14400, kFlagBar),
                                  Node(3, 14400), Node(4, 2400), Node(5, 1200)});
  // Block @99 still makes an entry although 99 has no node record, and its link to 1 is priced
  // like that of an unknown system.
  ParseConnectNet("@1 2=1.5 3=0.85 99=1.00 5=2\r\n@3 4=1.25\r\n@99 1=1.0", &model);
  ASSERT_EQ(model.connect_table.size(), 3u);
  const ConnectEntry& one = model.connect_table[0];
  EXPECT_EQ(one.costs[0], Priced(1.5f, 19200.0f));   // both '|'
  EXPECT_EQ(one.costs[1], Priced(0.85f, 2400.0f));   // 14400 capped at 2400
  EXPECT_EQ(one.costs[2], Priced(1.0f, 300.0f));     // unknown: figure x 0.72
  EXPECT_FLOAT_EQ(one.costs[2], 0.72f);
  EXPECT_EQ(one.costs[3], Priced(2.0f, 1200.0f));
  EXPECT_EQ(model.connect_table[1].costs[0], Priced(1.25f, 2400.0f));
  EXPECT_EQ(model.connect_table[2].costs[0], Priced(1.0f, 300.0f));
}

// The same model is read twice: first with no file, which leaves the flag false, then with the
// file written, which sets it.
TEST(ConnectNetTest, MissingFileLeavesNoTable) {
  ScratchNetwork net;
  NetworkModel model;
  model.directory = net.dir;
  ReadConnectNet(&model);
  EXPECT_FALSE(model.has_connect_table);
  net.Write("CONNECT.NET", "@1 2=1\r\n");
  ReadConnectNet(&model);
  EXPECT_TRUE(model.has_connect_table);
  EXPECT_EQ(model.connect_table.size(), 1u);
}

// Random CONNECT.NET texts of valid and damaged items: tabs, runs of '=',
// points in figures, signs, unknown systems, text before the first '@', a
// last block with or without '='.
std::string RandomConnectText(std::mt19937* random) {
  // Picks one of the given texts by taking the generator's value modulo the count.
  auto pick = [&](std::initializer_list<const char*> texts) {
    return std::string(texts.begin()[(*random)() % texts.size()]);
  };
  // The text before the first '@' includes "7=1 ", which must not become a connection.
  std::string text = pick({"", "~12\r\n", "junk = 1 ", "7=1 "});
  const int blocks = static_cast<int>((*random)() % 30);
  for (int b = 0; b < blocks; ++b) {
    // Junk between '@' and the system number, including "70001", exercises block headers that do
    // not parse cleanly.
    text += "@" + pick({"", " ", "+", "\t", "70001"}) + std::to_string((*random)() % 64);
    const int items = static_cast<int>((*random)() % 9);
    for (int k = 0; k < items; ++k) {
      text += pick({" ", "  ", "\r\n", "\t", " \t", "\r\n "});
      text += pick({"", "", "", "-", "+"}) + std::to_string((*random)() % 70);
      // About one item in six has no '=' and so must take no slot.
      if ((*random)() % 6 != 0) {
        text += pick({"=", "=", "==", "x="});
        // The figures include an empty figure, a second point, a tiny value and digits too long
        // for a double's mantissa, which sends the figure reader down its strtod path.
        text += pick({"0.85", "1", "2.", ".5", "", "1.2.3", "0.0000001", "12345678901234567890.5",
                      "3.14159265358979323846", "7", "0.33"});
      }
    }
    text += pick({"\r\n", "", " "});
  }
  return text;
}

// Forty records with numbers from 1 to 60, so some numbers repeat and some are missing. About one
// in five has a speed below 400; the flags are random bits under the mask 0x042E.
std::vector<NodeRecord> RandomNodes(std::mt19937* random) {
  std::vector<NodeRecord> nodes;
  for (int i = 0; i < 40; ++i) {
    nodes.push_back(Node(static_cast<uint16_t>(1 + (*random)() % 60),
                         static_cast<uint16_t>((*random)() % 5 == 0 ? (*random)() % 400
                                                                    : (*random)() % 60000),
                         static_cast<uint16_t>((*random)() & 0x042E)));
  }
  return nodes;
}

// Compares the tables in full. Costs go by their bytes, so a -0 against a +0, or two NaNs, still
// count as different or equal by bits rather than by float comparison.
void ExpectSameTable(const NetworkModel& a, const NetworkModel& b, const std::string& text) {
  ASSERT_EQ(a.connect_table.size(), b.connect_table.size()) << text;
  EXPECT_EQ(a.connect_neighbors, b.connect_neighbors) << text;
  ASSERT_EQ(a.connect_costs.size(), b.connect_costs.size()) << text;
  // Bit for bit: costs compared as their bytes.
  for (size_t k = 0; k < a.connect_costs.size(); ++k) {
    uint32_t bits_a;
    uint32_t bits_b;
    std::memcpy(&bits_a, &a.connect_costs[k], sizeof bits_a);
    std::memcpy(&bits_b, &b.connect_costs[k], sizeof bits_b);
    ASSERT_EQ(bits_a, bits_b) << "cost " << k << " of " << text;
  }
  for (size_t i = 0; i < a.connect_table.size(); ++i) {
    EXPECT_EQ(a.connect_table[i].system, b.connect_table[i].system) << text;
    ASSERT_EQ(a.connect_table[i].neighbors.size(), b.connect_table[i].neighbors.size()) << text;
    // Costs are checked against the other model's neighbour count, which ties both arrays of both
    // models to a single length.
    ASSERT_EQ(a.connect_table[i].costs.size(), b.connect_table[i].neighbors.size()) << text;
    // An empty entry's data pointer has no defined place in the arrays, so its offset is not
    // compared.
    if (a.connect_table[i].neighbors.empty()) continue;
    // Each entry views its own stretch of the arrays.
    EXPECT_EQ(a.connect_table[i].neighbors.data() - a.connect_neighbors.data(),
              b.connect_table[i].neighbors.data() - b.connect_neighbors.data());
    // Within a model, an entry's costs start at the same position as its neighbours, so the two
    // shared arrays stay aligned.
    EXPECT_EQ(a.connect_table[i].costs.data() - a.connect_costs.data(),
              a.connect_table[i].neighbors.data() - a.connect_neighbors.data());
  }
}

// The reference reader (step by step) and the sweep on the same texts: the
// same entries, the same neighbours and bit for bit the same costs.
TEST(ConnectNetTest, FastParseEqualsLiteralParse) {
  // A fixed seed makes every failing text reproducible.
  std::mt19937 random(1213);
  for (int round = 0; round < 300; ++round) {
    const std::vector<NodeRecord> nodes = RandomNodes(&random);
    const std::string text = RandomConnectText(&random);
    NetworkModel fast = ModelWith(nodes);
    NetworkModel literal = ModelWith(nodes);
    ParseConnectNet(text, &fast);
    reference::ParseConnectNet(text, &literal);
    ExpectSameTable(fast, literal, text);
  }
}

// The file read through windows far smaller than its blocks, and just
// large enough, gives the table of the whole text; so do the same sweeps
// over the text held in memory.
TEST(ConnectNetTest, ReadingThroughAWindowEqualsTheWholeText) {
  ScratchNetwork net;
  std::mt19937 random(4);
  for (int round = 0; round < 120; ++round) {
    const std::vector<NodeRecord> nodes = RandomNodes(&random);
    const std::string text = RandomConnectText(&random);
    net.Write("CONNECT.NET", text);
    NetworkModel whole = ModelWith(nodes);
    ParseConnectNet(text, &whole);
    // Windows run from one byte, which is far smaller than any block, up to 100000, which is
    // larger than most whole texts.
    for (size_t window : {1, 2, 3, 7, 16, 64, 1000, 100000}) {
      NetworkModel pieces = ModelWith(nodes);
      pieces.directory = net.dir;
      ReadConnectNetWindow(&pieces, window);
      EXPECT_TRUE(pieces.has_connect_table);
      ExpectSameTable(pieces, whole, text + " (window " + std::to_string(window) + ")");
      NetworkModel held = ModelWith(nodes);
      ParseConnectNetInPieces(text, &held, window);
      EXPECT_TRUE(held.has_connect_table);
      ExpectSameTable(held, whole, text + " (held, window " + std::to_string(window) + ")");
    }
  }
}

// The first line "~5 @9 stamp" is the stamp, so its "@9" starts no block. Numbers are split at any
// non-digit, so "7=8.9" gives three numbers. 70000 wraps to 16 bits as 70000 - 65536 = 4464.
TEST(ConnectPartTest, BlocksBecomeWordArrays) {
  const PartListSlot slot = ParseConnectPart("~5 @9 stamp\r\n@12 34 56\r\n@7=8.9\r\n@\r\n@70000,3");
  ASSERT_EQ(slot.entries.size(), 4u);
  auto words = [&](size_t e) {
    const uint16_t* w = slot.words.data() + slot.entries[e];
    // Word 0 of each entry is its length, counting itself. At least two words are read, so the
    // empty block shows the 0 that stands in its key place.
    return std::vector<uint16_t>(w, w + std::max<uint16_t>(w[0], 2));
  };
  EXPECT_EQ(words(0), (std::vector<uint16_t>{4, 12, 34, 56}));
  EXPECT_EQ(words(1), (std::vector<uint16_t>{4, 7, 8, 9}));
  EXPECT_EQ(words(2), (std::vector<uint16_t>{1, 0}));  // empty block: no key
  EXPECT_EQ(words(3), (std::vector<uint16_t>{3, 4464, 3}));
  // A text with no '@' gives no entries.
  EXPECT_TRUE(ParseConnectPart("no at sign").entries.empty());
}

// CONNECT.A05 exists, so it is chosen over CONNECT.5 for part 5. For part 0 and part 200 no
// A-named file exists, so the decimal names are used.
TEST(ConnectPartTest, NamesAndSlots) {
  ScratchNetwork net;
  NetworkModel model;
  model.directory = net.dir;
  net.Write("CONNECT.A05", "@1 2\r\n");
  net.Write("CONNECT.5", "@1 3\r\n");
  net.Write("CONNECT.0", "@1 4\r\n");
  EXPECT_EQ(ConnectPartFileName(net.dir, 5), "CONNECT.A05");
  EXPECT_EQ(ConnectPartFileName(net.dir, 0), "CONNECT.0");
  EXPECT_EQ(ConnectPartFileName(net.dir, 200), "CONNECT.200");
  EXPECT_EQ(ConnectPartFileName(net.dir, -1), "CONNECT.NET");
  LoadConnectPart(&model, 5);
  LoadConnectPart(&model, 9);  // missing: takes no slot
  LoadConnectPart(&model, 0);
  // Part 9 is missing, so part 0 takes slot 1.
  ASSERT_EQ(model.part_lists.size(), 2u);
  // Word 2 is the first neighbour: word 0 is the length (3) and word 1 is key 1.
  EXPECT_EQ(model.part_lists[0].words[2], 2);
  EXPECT_EQ(model.part_lists[1].words[2], 4);
}

}  // namespace
