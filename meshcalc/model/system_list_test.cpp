#include "meshcalc/model/system_list.h"

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

using model_testing::ScratchNetwork;

std::vector<NodeRecord> Parse(const std::string& text, int n = -1, uint16_t me = 1,
                              uint8_t* my_group = nullptr, int32_t* stamp = nullptr) {
  std::vector<NodeRecord> records;
  uint8_t group = 0;
  const int32_t s = ParseSystemList(text, n, me, my_group ? my_group : &group, &records);
  if (stamp != nullptr) *stamp = s;
  return records;
}

TEST(SystemListParseTest, EveryTokenSetsItsField) {
  int32_t stamp = -1;
  const auto records = Parse(
      "~12345 rest of the line @9 #9600\r\n"
      "@20    &%^ *206-555-1212 #14400  <|>!$~/?+=\\_ \"Board Twenty\"\r\n"
      "@21 :9 .\r\n",
      -1, 1, nullptr, &stamp);
  EXPECT_EQ(stamp, 12345);
  ASSERT_EQ(records.size(), 2u);
  const NodeRecord& r = records[0];
  EXPECT_EQ(r.system, 20);
  EXPECT_STREQ(r.phone, "206-555-1212");
  EXPECT_STREQ(r.name, "Board Twenty");
  EXPECT_EQ(r.speed, 14400);
  EXPECT_EQ(r.flags, 0x7FFF);
  EXPECT_EQ(r.group, 0);
  EXPECT_EQ(r.route, kNoRoute);
  EXPECT_EQ(r.hops, kUnreachedHops);
  EXPECT_EQ(r.cost, 0.0f);
  EXPECT_EQ(records[1].system, kDeletedSystem);
  EXPECT_EQ(records[1].group, 9);
}

TEST(SystemListParseTest, EdgeCasesOfTheTextFormat) {
  struct Case {
    const char* text;
    uint16_t system, speed, flags;
    const char* phone;
    const char* name;
  } cases[] = {
      // Tokens before the first '@' change nothing.
      {"#9600 | * \"x\" @5", 5, 300, 0, "", ""},
      {"@5 #76800", 5, 11264, 0, "", ""},
      {"@5 #115200", 5, 49664, 0, "", ""},
      {"@5 ~", 5, 300, kFlagTilde, "", ""},
      // Thirteenth phone character passed over, the rest scanned again.
      {"@5 *123456789012| !", 5, 300, kFlagBang, "123456789012", ""},
      {"@5 *1234567890123!", 5, 300, kFlagBang, "123456789012", ""},
      // A phone text at a line end runs on into the next line.
      {"@5 *555\r\n@6 \"B\"\r\n", 5, 300, 0, "555\r\n@6", "B"},
      // Token characters inside texts belong to the texts.
      {"@5 *1-2|3.4 \"A&B @ C\"", 5, 300, 0, "1-2|3.4", "A&B @ C"},
      {"@5 \"Name\r\n#1200", 5, 1200, 0, "", "Name"},
      // Name beyond 39 characters: 39 kept, 40th passed over, the rest
      // scanned for tokens, and its closing quote only ends it.
      {"@5 \"123456789012345678901234567890123456789xy!z\"\r\n", 5, 300, kFlagBang, "",
       "123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    const auto records = Parse(c.text);
    ASSERT_EQ(records.size(), 1u) << c.text;
    EXPECT_EQ(records[0].system, c.system) << c.text;
    EXPECT_EQ(records[0].speed, c.speed) << c.text;
    EXPECT_EQ(records[0].flags, c.flags) << c.text;
    EXPECT_STREQ(records[0].phone, c.phone) << c.text;
    EXPECT_STREQ(records[0].name, c.name) << c.text;
  }
}

TEST(SystemListParseTest, ThisSystemAndGroups) {
  uint8_t my_group = 0;
  auto records = Parse("@1 @2", 7, 1, &my_group);
  EXPECT_EQ(my_group, 7);
  EXPECT_EQ(records[0].route, 1);
  EXPECT_EQ(records[0].hops, 0);
  EXPECT_EQ(records[0].group, 7);
  EXPECT_EQ(records[1].group, 7);
  EXPECT_EQ(records[1].hops, kUnreachedHops);

  my_group = 0;
  records = Parse("@1", 254, 1, &my_group);
  EXPECT_EQ(my_group, 0);
  EXPECT_EQ(records[0].group, 254);
  records = Parse("@1", 519, 1, &my_group);  // delta of part 7
  EXPECT_EQ(my_group, 0);
  EXPECT_EQ(records[0].group, 7);
  records = Parse("@1 :12 @2 :13", -1, 1, &my_group);
  EXPECT_EQ(my_group, 12);
  EXPECT_EQ(records[1].group, 13);
}

TEST(SystemListParseTest, RepeatedNumberRebuildsTheLastRecordOfIt) {
  std::vector<NodeRecord> records;
  uint8_t group = 0;
  ParseSystemList("@20 #1200 | \"Old\" @30", 7, 1, &group, &records);
  ParseSystemList("@20 \"New\" @40 @30 .", 519, 1, &group, &records);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].system, 20);
  EXPECT_STREQ(records[0].name, "New");
  EXPECT_EQ(records[0].speed, 300);
  EXPECT_EQ(records[0].flags, 0);
  EXPECT_EQ(records[1].system, kDeletedSystem);
  EXPECT_EQ(records[2].system, 40);
}

TEST(SystemListParseTest, CountSkipsQuotedAtSigns) {
  EXPECT_EQ(CountSystemListText("@1 \"a@b\" @2\r\n@3 \"open@\r\n@4"), 4);
  EXPECT_EQ(CountSystemListText(""), 0);
}

TEST(SystemListFormatTest, LinesAreWrittenByteForByte) {
  std::vector<NodeRecord> records = Parse(
      "@10 *206-555-0001 #2400 & < \"Ten\"\r\n"
      "@7 *206-555-0002 #57600 %^|_ \"Seven\"\r\n"
      "@30 *415-555-0003 #115200 \"Thirty\"\r\n"
      "@40 #76800 \"Forty\"\r\n"
      "@50 *41 #300 \\ \"Fifty\"\r\n"
      "@60 .");
  const std::string expected =
      "~99\r\n"
      "\r\n"
      "@10    &   *206-555-0001 #02400  <            \"Ten\"\r\n"
      "@7      %^ *206-555-0002 #57600   |         _ \"Seven\"\r\n"
      "\r\n"
      "@30        *415-555-0003 #115200              \"Thirty\"\r\n"
      "\r\n"
      "@40        * #11264               \"Forty\"\r\n"
      "\r\n"
      "@50        *41 #00300            \\  \"Fifty\"\r\n";
  EXPECT_EQ(FormatSystemListPart(99, records), expected);
  // Written text reads back to the same records.
  const auto again = Parse(expected);
  ASSERT_EQ(again.size(), 5u);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].system, records[i].system);
    EXPECT_EQ(again[i].speed, records[i].speed);
    EXPECT_EQ(again[i].flags, records[i].flags);
    EXPECT_STREQ(again[i].phone, records[i].phone);
    EXPECT_STREQ(again[i].name, records[i].name);
  }
}

class SystemListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    model_.directory = net_.dir;
    model_.this_system = 1;
  }
  std::vector<uint16_t> TableSystems() const {
    std::vector<uint16_t> out;
    for (const NodeRecord& r : model_.node_table) out.push_back(r.system);
    return out;
  }
  ScratchNetwork net_;
  NetworkModel model_;
};

TEST_F(SystemListFileTest, DeltaIsMergedRewrittenAndRemoved) {
  net_.Write("BBSLIST.7", "~4711\r\n@30 *206-1 \"Thirty\"\r\n@10 *206-2 \"Ten\"\r\n@20 \"Old\"\r\n");
  net_.Write("BBSLIST.519", "@20 *206-3 #9600 \"New\"\r\n@30 .\r\n@40 \"Forty\"\r\n");
  EXPECT_EQ(CountSystemListRecords(model_, 7), 3);
  EXPECT_EQ(CountSystemListRecords(model_, 519), 3);
  LoadSystemListPart(&model_, 7);
  EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10, 20, 40}));
  EXPECT_STREQ(model_.node_table[1].name, "New");
  EXPECT_EQ(model_.node_table[1].group, 7);
  EXPECT_FALSE(net_.Exists("BBSLIST.519"));
  EXPECT_EQ(net_.Read("BBSLIST.7"),
            "~4711\r\n"
            "\r\n"
            "@10        *206-2 #00300               \"Ten\"\r\n"
            "@20        *206-3 #09600               \"New\"\r\n"
            "\r\n"
            "@40        * #00300               \"Forty\"\r\n");
}

TEST_F(SystemListFileTest, HexNameIsReadAndTheMergeGoesToTheDecimalName) {
  net_.Write("BBSLIST.A07", "@10 \"Hex\"\r\n");
  net_.Write("BBSLIST.7", "@10 \"Decimal\"\r\n@11\r\n");
  EXPECT_EQ(SystemListFileName(net_.dir, 7), "BBSLIST.A07");
  EXPECT_EQ(SystemListFileName(net_.dir, 8), "BBSLIST.8");
  EXPECT_EQ(SystemListFileName(net_.dir, 519), "BBSLIST.519");
  EXPECT_EQ(SystemListFileName(net_.dir, -1), "BBSLIST.NET");
  net_.Write("BBSLIST.519", "@12\r\n");
  LoadSystemListPart(&model_, 7);
  EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10, 12}));
  EXPECT_STREQ(model_.node_table[0].name, "Hex");
  EXPECT_EQ(net_.Read("BBSLIST.A07"), "@10 \"Hex\"\r\n");
  EXPECT_NE(net_.Read("BBSLIST.7").find("\"Hex\""), std::string::npos);
  EXPECT_FALSE(net_.Exists("BBSLIST.519"));
}

TEST_F(SystemListFileTest, WithoutDeltaThePartIsNotRewritten) {
  const std::string part = "@20 \"B\"\r\n@10 \"A\"\r\n";
  net_.Write("BBSLIST.3", part);
  net_.Write("BBSLIST.515", "no records here\r\n");
  LoadSystemListPart(&model_, 3);
  EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10, 20}));
  EXPECT_EQ(net_.Read("BBSLIST.3"), part);
  EXPECT_FALSE(net_.Exists("BBSLIST.515"));
}

TEST_F(SystemListFileTest, DeltaIsKeptWhenTheMergedPartCannotBeWritten) {
  net_.Write("BBSLIST.A05", "@10\r\n");
  PlatformMakeDirectory(net_.dir + "BBSLIST.5");  // the merged part cannot be created
  net_.Write("BBSLIST.517", "@11\r\n");
  LoadSystemListPart(&model_, 5);
  EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10, 11}));  // merged for this run
  EXPECT_EQ(net_.Read("BBSLIST.517"), "@11\r\n");
}

TEST_F(SystemListFileTest, WholeListAndMissingFiles) {
  net_.Write("BBSLIST.NET", "~1\r\n@3 @1 @2\r\n");
  LoadSystemListPart(&model_, -1);
  EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(model_.node_table[0].group, 0);
  LoadSystemListPart(&model_, 9);  // missing part adds nothing
  EXPECT_EQ(model_.node_table.size(), 3u);
  EXPECT_EQ(CountSystemListRecords(model_, 9), 0);
}

// The indexed record search of the parser gives the same buffer as the
// reference backwards scan, on random texts with repeats, deletions and
// merges.
TEST(SystemListComparisonTest, IndexedParseMatchesLiteralParse) {
  uint32_t state = 99;
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFF; };
  const char* tokens[] = {" .", " #1200", " |", " \"n\"", " *555", " :3", " +"};
  for (int round = 0; round < 50; ++round) {
    std::vector<NodeRecord> fast;
    std::vector<NodeRecord> literal;
    uint8_t g1 = 0;
    uint8_t g2 = 0;
    for (int file = 0; file < 3; ++file) {
      std::string text;
      for (int k = 0; k < 80; ++k) {
        text += "@" + std::to_string(next() % (round % 2 ? 30 : 65536));
        text += tokens[next() % 7];
        text += "\r\n";
      }
      const int n = file == 0 ? 4 : 516;
      ParseSystemList(text, n, 7, &g1, &fast);
      reference::ParseSystemList(text, n, 7, &g2, &literal);
    }
    ASSERT_EQ(fast.size(), literal.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      ASSERT_EQ(fast[i].system, literal[i].system);
      ASSERT_EQ(fast[i].speed, literal[i].speed);
      ASSERT_EQ(fast[i].flags, literal[i].flags);
      ASSERT_STREQ(fast[i].name, literal[i].name);
    }
    ASSERT_EQ(g1, g2);
  }
}

}  // namespace
