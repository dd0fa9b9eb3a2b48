/*
 * Tests LoadNetSubTable and the lookups on a board with two networks, NET1 and NET2, and fifty
 * subs. The helpers write SUBS.XTR or a network file, load the table while capturing the console
 * text, and read back a sub's extension or its run of entries. Each case checks the table that
 * results from one set of files.
 */
#include "mailsort/subs/net_sub_table.h"

#include <gtest/gtest.h>

#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/testing/delivery_fixture.h"

using testing_support::WriteWholeFile;

namespace {

class NetSubTableTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(2, 3);
    std::vector<SubSpec> subs;
    // Fifty subs make 0 to 49 valid sub numbers, so "!99" and "!-1" are out of range.
    for (int i = 0; i < 50; ++i) subs.push_back({"Sub " + std::to_string(i), "A" + std::to_string(i)});
    WriteSubsTable(subs);
  }
  void Xtr(const std::string& text) { WriteWholeFile(Data("SUBS.XTR"), text); }
  void Net(int index, const std::string& name, const std::string& text) {
    WriteWholeFile(board->NetDir(index) + name, text);
  }
  // Loads the table; returns the console text.
  std::string Load(int* result = nullptr) {
    // FlushConsole runs before the capture ends so that buffered console text is included.
    testing::internal::CaptureStdout();
    const int r = LoadNetSubTable(CurrentRun(), &CurrentMailsort());
    FlushConsole();
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }
  const std::vector<NetSubEntry>& Entries() { return CurrentMailsort().net_sub_entries; }
  const SubExtension& Ext(int sub) { return CurrentMailsort().sub_extensions.at(sub); }
  std::vector<NetSubEntry> EntriesOf(int sub) {
    uint16_t count = 0;
    const NetSubEntry* e = SubEntries(sub, &count);
    return std::vector<NetSubEntry>(e, e + count);
  }
};

TEST_F(NetSubTableTest, SubsXtrLinesGiveDescriptionAndEntries) {
  // "$NET1 1234 1 0 2" gives network 0, type 1234, flags 1, host 0 and category 2. "$NET2 chat 0
  // 77" gives a string type with host 77 and category 0.
  Xtr("!3\r\n@Chat\r\n#4096\r\n$NET1 1234 1 0 2\r\n$NET2 chat 0 77\r\n");
  int result = -1;
  EXPECT_EQ(Load(&result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Ext(3).description, "Chat");
  EXPECT_EQ(Ext(3).extra_flags, 4096u);
  const std::vector<NetSubEntry> e = EntriesOf(3);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].network, 0);
  EXPECT_EQ(e[0].type_number, 1234);
  EXPECT_EQ(e[0].type_string, "1234");
  EXPECT_EQ(e[0].net_flags, 1u);
  EXPECT_EQ(e[0].host, 0);
  EXPECT_EQ(e[0].category, 2);
  EXPECT_EQ(e[1].network, 1);
  EXPECT_EQ(e[1].type_number, 0);
  EXPECT_EQ(e[1].type_string, "chat");
  EXPECT_EQ(e[1].host, 77);
  EXPECT_EQ(e[1].category, 0);
  for (int s : {0, 2, 4}) EXPECT_TRUE(EntriesOf(s).empty()) << s;
}

TEST_F(NetSubTableTest, LinesWithoutAValidSubAndUnknownNetworksAreSkipped) {
  // The first "$" comes before any "!", "!99" and "!-1" are out of range, "OTHER" is unknown and
  // the bare "$NET1" has no type. That leaves sub 5 with "net2" matched to NET2 regardless of
  // case, "0012" read as 12, and "eightchr" cut to seven characters.
  Xtr("$NET1 1 0 0\n!99\n@Ignored\n$NET1 2\n!-1\n$NET1 3\n!5\n$OTHER 4\n$NET1\n$net2 0012\n"
      "$NET1 eightchr 3\n");
  const std::string console = Load();
  EXPECT_EQ(console,
            "Unknown network 'OTHER' in SUBS.XTR\nUnknown network 'NET1' in SUBS.XTR\n");
  ASSERT_EQ(Entries().size(), 2u);
  const std::vector<NetSubEntry> e = EntriesOf(5);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].network, 1);
  EXPECT_EQ(e[0].type_number, 12);
  EXPECT_EQ(e[0].type_string, "12");
  EXPECT_EQ(e[1].type_string, "eightch");
  EXPECT_EQ(e[1].type_number, 0);
  EXPECT_EQ(e[1].net_flags, 3u);
  for (int s = 0; s < 50; ++s) {
    if (s != 5) {
      EXPECT_EQ(Ext(s).description, "") << s;
    }
  }
}

TEST_F(NetSubTableTest, XtrWithoutEntryLinesAppliesNothing) {
  // With no "$" lines the load returns before parsing, so even sub 2's description and extra flags
  // stay empty and ALLOW.NET is never read.
  Xtr("!2\r\n@Words\r\n#7\r\n");
  Net(0, "ALLOW.NET", "1 2 3");
  Load();
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(Ext(2).description, "");
  EXPECT_EQ(Ext(2).extra_flags, 0u);
}

TEST_F(NetSubTableTest, EntriesOfOneSubStayTogetherWhenItsLinesAreSpread) {
  // The stable sort keeps type 10 before type 11 for sub 1, even though sub 2's line lies between
  // them.
  Xtr("!1\n$NET1 10\n!2\n$NET1 20\n!1\n$NET2 11\n");
  Load();
  const std::vector<NetSubEntry> one = EntriesOf(1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].type_number, 10);
  EXPECT_EQ(one[1].type_number, 11);
  ASSERT_EQ(EntriesOf(2).size(), 1u);
  EXPECT_EQ(EntriesOf(2)[0].type_number, 20);
}

TEST_F(NetSubTableTest, WithoutXtrNumericSubTypesOfSubsDatAreUsed) {
  std::vector<SubSpec> subs(5);
  subs[0].type = 5;                                            // network 0
  subs[1].type = 6, subs[1].network_byte = 1, subs[1].more_flags = 0x80;  // network 1
  subs[2].type = 7, subs[2].network_byte = 1;                  // no 0x80: network 0
  subs[3].type = 8, subs[3].network_byte = 0xFF, subs[3].more_flags = 0x80;  // -1: none
  subs[4].type = 0;                                            // no sub type: none
  for (int i = 0; i < 5; ++i) subs[i].area = "S" + std::to_string(i);
  WriteSubsTable(subs);
  Load();
  ASSERT_EQ(Entries().size(), 3u);
  EXPECT_EQ(EntriesOf(0).at(0).network, 0);
  EXPECT_EQ(EntriesOf(0).at(0).type_string, "5");
  EXPECT_EQ(EntriesOf(1).at(0).network, 1);
  EXPECT_EQ(EntriesOf(2).at(0).network, 0);
  EXPECT_TRUE(EntriesOf(3).empty());
  EXPECT_TRUE(EntriesOf(4).empty());
}

TEST_F(NetSubTableTest, NetworkFilesSetFlagsAndHosts) {
  Xtr("!0\n$NET1 5\n!1\n$NET1 6 0 44\n!2\n$NET1 7\n!3\n$NET2 5\n!4\n$NET1 txt 0 0\n!5\n$NET1 5\n"
      "!6\n$NET1 9\n");
  // ALLOW.NET holds 0 and 99, which match nothing. Its 5 marks only sub 0, the first type-5 entry
  // on network 0.
  Net(0, "ALLOW.NET", "5\t7\r\n0 99");
  Net(0, "SUBS.PUB", "7");
  Net(1, "SUBS.PUB", "5");
  Net(0, "NNALL.NET", "6 55\r\n  7\t66\r\n");
  Net(0, "NN7.NET", "host is 88\r\n");
  Net(0, "NN5.NET", "@ 33, or 34");
  Net(0, "NN9.NET", "no number");
  Load();
  struct Case {
    int sub;
    uint32_t flags;
    uint16_t host;
  };
  const Case cases[] = {
      {0, 1, 33},  // ALLOW on network 0; NN5 read: first number
      {1, 0, 55},  // NNALL replaces the host of SUBS.XTR
      {2, 3, 66},  // NNALL wins over NN7
      {3, 2, 0},   // only network 1's SUBS.PUB; NN5 of network 0 not read
      {4, 0, 0},   // a string type gets nothing from the files
      {5, 0, 33},  // a second type 5 on network 0: NN5 too (flag files mark the first)
      {6, 0, 0},   // NN9 holds no number
  };
  // Each sub has a single entry here, so only the first is checked.
  for (const Case& c : cases) {
    const NetSubEntry e = EntriesOf(c.sub).at(0);
    EXPECT_EQ(e.net_flags, c.flags) << c.sub;
    EXPECT_EQ(e.host, c.host) << c.sub;
  }
}

TEST_F(NetSubTableTest, FindLocalSubMatchesNumberOrStringOnItsNetwork) {
  // Sub 1 holds "chat" on NET1 and 300 on NET2; sub 2 holds 300 and "Talk" on NET1; sub 3 holds a
  // type that is no file name.
  Xtr("!1\n$NET1 chat\n$NET2 300\n!2\n$NET1 300\n$NET1 Talk\n!3\n$NET1 ../x\n");
  Load();
  struct Case {
    int network;
    uint16_t number;
    const char* text;
    int sub;
    const char* type;
    std::string path;
  };
  const std::string n1 = board->NetDir(0), n2 = board->NetDir(1);
  const Case cases[] = {
      {0, 300, "", 2, "300", n1 + "N300.NET"},
      {1, 300, "", 1, "300", n2 + "N300.NET"},
      {0, 0, "CHAT", 1, "chat", n1 + "Nchat.NET"},
      {0, 0, "talk", 2, "Talk", n1 + "NTalk.NET"},
      {0, 77, "talk", 2, "Talk", n1 + "NTalk.NET"},
      {1, 0, "chat", -1, "", ""},
      {0, 0, "", -1, "", ""},
      {0, 0, "ch", -1, "", ""},
      {0, 0, "../x", 3, "../x", ""},  // a configured string that is no file name
  };
  for (const Case& c : cases) {
    const NetSubEntry* entry = nullptr;
    std::string path = "unchanged";
    // With number 77 and text "talk", the string alone still matches sub 2. A text that is only
    // part of a type, like "ch", finds nothing.
    EXPECT_EQ(FindLocalSub(c.network, c.number, c.text, &entry, &path), c.sub) << c.text;
    EXPECT_EQ(path, c.path) << c.text;
    EXPECT_EQ(entry ? entry->type_string : "", c.type) << c.text;
  }
  EXPECT_EQ(FindNetSubEntry(1, 300)->network, 1);
  EXPECT_EQ(FindNetSubEntry(0, 0), nullptr);
}

}  // namespace
