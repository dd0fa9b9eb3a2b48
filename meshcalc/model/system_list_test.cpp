#include "meshcalc/model/system_list.h"

#include <gtest/gtest.h>

#include "common/file_routines.h"
#include "common/testing/fault_door.h"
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

// Another program (mailsort storing what has just arrived) that tries to
// append to the delta, or to put a new part in place, in the middle of the
// merge: just before meshcalc deletes the delta. It takes the file's
// deny-all lock as the file routines do; when the lock is held it comes
// back after the merge, as its retries would.
class Interloper : public ForwardingDoor {
 public:
  Interloper(OsDoor* inner, std::string path, std::string appended, bool replace)
      : ForwardingDoor(inner), path_(std::move(path)), appended_(std::move(appended)),
        replace_(replace) {}
  bool Delete(const std::string& path) override {
    if (!tried_) {
      tried_ = true;
      got_in_ = Store();
    }
    return inner()->Delete(path);
  }
  // Stores the text now; false while the file is locked.
  bool Store() {
    OpenRequest request;
    request.access = Access::kReadWrite;
    request.sharing = Sharing::kDenyAll;
    request.create = true;
    request.append = !replace_;
    request.truncate = replace_;
    OpenError error = OpenError::kNone;
    const int handle = inner()->Open(path_, request, &error);
    if (handle < 1) return false;
    inner()->Write(handle, appended_.data(), appended_.size());
    inner()->Close(handle);
    return true;
  }
  bool tried() const { return tried_; }
  bool got_in() const { return got_in_; }

 private:
  std::string path_, appended_;
  bool replace_;
  bool tried_ = false, got_in_ = false;
};

// Nothing mailsort stores during a merge is lost or overwritten: the delta
// and the part are held from the read to the delete, so the store waits
// and lands after the merge (in a new delta, or as the new part).
TEST_F(SystemListFileTest, WhatArrivesDuringTheMergeIsKept) {
  SetProgramKind(ProgramKind::kMeshcalc);
  struct Case {
    const char* what;
    const char* file;   // what the interloper stores to
    const char* text;
    bool replace;
    const char* expect_file;  // where its text must be found afterwards
  } cases[] = {
      {"an append to the delta", "BBSLIST.519", "@50 \"Late\"\r\n", false, "BBSLIST.519"},
      {"a new part", "BBSLIST.7", "~5000\r\n@60 \"Newer part\"\r\n", true, "BBSLIST.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"BBSLIST.7", "BBSLIST.519"}) PlatformDelete(net_.dir + name);
    model_.node_table.clear();
    net_.Write("BBSLIST.7", "~4711\r\n@10 \"Ten\"\r\n");
    net_.Write("BBSLIST.519", "@20 \"Twenty\"\r\n");
    Interloper interloper(&SystemDoor(), net_.dir + c.file, c.text, c.replace);
    {
      testing_support::DoorInUse in_use(&interloper);
      LoadSystemListPart(&model_, 7);
    }
    ASSERT_TRUE(interloper.tried());
    EXPECT_FALSE(interloper.got_in()) << "the file was not held";
    if (!interloper.got_in()) {
      EXPECT_TRUE(interloper.Store());
    }
    EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10, 20}));
    EXPECT_NE(net_.Read(c.expect_file).find(c.text), std::string::npos)
        << net_.Read(c.expect_file);
    if (!c.replace) {
      EXPECT_NE(net_.Read("BBSLIST.7").find("\"Twenty\""), std::string::npos) << "merged";
    }
  }
}

// A delta another program is writing, or a part another program is
// reading, through the whole run is left alone: the part is read as it
// stands and the delta kept for the next run.
TEST_F(SystemListFileTest, ALockedDeltaOrPartSkipsTheMerge) {
  SetProgramKind(ProgramKind::kMeshcalc);
  for (const char* held : {"BBSLIST.519", "BBSLIST.7"}) {
    SCOPED_TRACE(held);
    model_.node_table.clear();
    net_.Write("BBSLIST.7", "~4711\r\n@10 \"Ten\"\r\n");
    net_.Write("BBSLIST.519", "@20 \"Twenty\"\r\n");
    const bool part = std::string(held) == "BBSLIST.7";
    const int holder = part ? ReadOnlyOpen(net_.dir + held) : ShareOpen(net_.dir + held);
    ASSERT_GE(holder, 1);
    LoadSystemListPart(&model_, 7);
    CloseFile(holder);
    EXPECT_EQ(TableSystems(), (std::vector<uint16_t>{10}));
    EXPECT_EQ(net_.Read("BBSLIST.7"), "~4711\r\n@10 \"Ten\"\r\n");
    EXPECT_EQ(net_.Read("BBSLIST.519"), "@20 \"Twenty\"\r\n");
  }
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
