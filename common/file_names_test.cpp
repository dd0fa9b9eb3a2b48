/*
 * Checks every name family byte for byte against literal spellings, including the padding, letter
 * case and radix that formatting produces. It then checks that NameIn reuses its kept name and
 * remakes it only for a new directory. It also checks the two plain-name predicates against one
 * table of names. Each table is walked with EXPECT_EQ, so every mismatched case is reported, not
 * only the first.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

namespace {

// Each family's exact spelling, numbers included: a writer in one program and
// a reader in the other must meet on these names byte for byte.
TEST(FileNamesTest, EveryFamilyKeepsItsSpelling) {
  // The directory already ends in '/', so each expected name is "/n/" followed by the family's
  // spelling.
  const std::string d = "/n/";
  const struct {
    // A std::string, because each function returns by value; a const char* into that temporary
    // would dangle once the initializer ends.
    std::string built;
    const char* expected;
  } cases[] = {
      {SystemListName(d), "/n/BBSLIST.NET"},
      {ConnectionListName(d), "/n/CONNECT.NET"},
      {SystemListIndexName(d), "/n/bbslist.0"},
      {SystemListPartName(d, 7), "/n/BBSLIST.7"},
      {SystemListPartName(d, 7 + kSystemListDeltaOffset), "/n/BBSLIST.519"},
      {ConnectionListPartName(d, 0), "/n/CONNECT.0"},
      {SystemListHexPartName(d, 0x0B), "/n/BBSLIST.A0B"},
      {ConnectionListHexPartName(d, 0xFF), "/n/CONNECT.AFF"},
      {SystemListUpdateName(d), "/n/BBSLIST.UPD"},
      {SystemListRequestName(d), "/n/BBSLIST.REQ"},
      {ConnectionListUpdateName(d), "/n/CONNECT.UPD"},
      {ConnectionListRequestName(d), "/n/CONNECT.REQ"},
      {CalloutListName(d), "/n/CALLOUT.NET"},
      {ContactListName(d), "/n/CONTACT.NET"},
      {RoutingDataName(d), "/n/BBSDATA.NET"},
      {RoutingIndexName(d), "/n/BBSDATA.IND"},
      {RoutingRouteName(d), "/n/BBSDATA.ROU"},
      {StampedSystemListName(d), "/n/bbslist.net"},
      {StampedConnectionListName(d), "/n/connect.net"},
      {StampedCalloutListName(d), "/n/callout.net"},
      {NetworkSubsName(d), "/n/SUBS.XTR"},
      {AllowedSubsName(d), "/n/ALLOW.NET"},
      {PublicSubsName(d), "/n/SUBS.PUB"},
      {DisallowedSystemsName(d), "/n/DISALLOW.NET"},
      {SubscriberListName(d, "2A"), "/n/N2A.NET"},
      {SubHostName(d, 5), "/n/NN5.NET"},
      {AllSubsHostName(d), "/n/NNALL.NET"},
      {SubAddedAttachmentName(d, "12"), "/n/sa12.net"},
      {SubRefusedAttachmentName(d, "12"), "/n/sr12.net"},
      {SubListName(d), "/n/SUBS.LST"},
      {SubIndexName(d, "GENERAL"), "/n/GENERAL.SUB"},
      {SubDeletionJournalName(d, "GENERAL"), "/n/GENERAL.SUB.DEL"},
      {SubListPartName(d, 12), "/n/SUBS.12"},
      {NetworkNewsName(d), "/n/VARNNEWS.NET"},
      {FeedbackHeaderName(d), "/n/FBACKHDR.NET"},
      {CategoriesName(d), "/n/CATEG.NET"},
      {NetworksListName(d), "/n/NETWORKS.LST"},
      {LinkToolDataName(d), "/n/LINKTOOL.DAT"},
      {NamedNetFileName(d, "NEWS"), "/n/NEWS.NET"},
      {NamedZipFileName(d, "RULES"), "/n/RULES.ZIP"},
      {SubsInfoName(d), "/n/SUBS.INF"},
      {SubsInfoResponseName(d, 30), "/n/detail\\30.RSP"},
      {SubsInfoResponseDirectoryName(d), "/n/detail"},
      {InboundPacketName(d), "/n/LOCAL.NET"},
      {DeadPacketName(d), "/n/DEAD.NET"},
      {InboundDoneFlagName(d), "/n/NETUP.XXX"},
      {SpoolPacketName(d, 7), "/n/P1-2.007"},
      {SpoolPacketName(d, 123), "/n/P1-2.123"},
      {MailsortOutboundName(d, 0), "/n/P1-2-0.NET"},
      {MailsortOutboundName(d, 999), "/n/P1-2-999.NET"},
      {MeshcalcOutboundName(d, 42), "/n/P1-3-42.NET"},
      {PreprocessorListName(d), "/n/EPREPROC.NET"},
      {ExternalProgramListName(d), "/n/EPROGS.NET"},
      {KillListName(d), "/n/KILL.NET"},
      {ExternalTypeListName(d), "/n/EXT_LIST.NET"},
      {ExternalSpoolName(d), "/n/EXTERNAL.NET"},
      {ExternalProgramSpoolName(d, 3), "/n/TEMP3.NET"},
      {DecoderTempName(d), "/n/tempde.xxx"},
      {DecoderHandshakeName(d), "/n/tempde.hsk"},
      {ConfigurationName(d), "/n/CONFIG.DAT"},
      {NetworkSelectionName(d), "/n/VARN_NET.DAT"},
      {NetworksTableName(d), "/n/NETWORKS.DAT"},
      {StatusRecordName(d), "/n/STATUS.DAT"},
      {AnalyzerStatusRecordName(d), "/n/status.dat"},
      {SubBoardsName(d), "/n/SUBS.DAT"},
      {UserListName(d), "/n/USER.LST"},
      {NameIndexName(d), "/n/NAMES.LST"},
      {EmailIndexName(d), "/n/EMAIL.DAT"},
      {NoticeFileName(d), "/n/SMW.DAT"},
      {BlockFileName(d, "EMAIL"), "/n/EMAIL.DAT"},
      {OwnTextFileName(d, 6699), "/n/1a2b"},
      {OwnTextFileName(d + "GENERAL\\", 0xABCDEF01), "/n/GENERAL\\abcdef01"},
      {NetworkLogName(d), "/n/NETDAT0.LOG"},
  };
  // EXPECT_EQ between std::string and const char* compares the characters, not the pointers.
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Without a directory nothing is prefixed, and the hex part 5 is still padded to A05.
TEST(FileNamesTest, AnEmptyDirectoryGivesTheBareName) {
  EXPECT_EQ(SystemListPartName("", 3), "BBSLIST.3");
  EXPECT_EQ(ConnectionListHexPartName("", 5), "CONNECT.A05");
}

TEST(KeptNameTest, MadeAgainOnlyWhenTheDirectoryChanges) {
  KeptName kept;
  const std::string& first = NameIn(&kept, "/bbs/data/", UserListName);
  EXPECT_EQ(first, "/bbs/data/USER.LST");
  // Comparing addresses proves the second call handed back the kept string itself rather than a
  // new string equal in content.
  EXPECT_EQ(&NameIn(&kept, "/bbs/data/", UserListName), &first) << "the same name, not made again";
  // A new directory makes the name again, and the same KeptName now holds "/other/USER.LST" in
  // place of the first.
  EXPECT_EQ(NameIn(&kept, "/other/", UserListName), "/other/USER.LST");
}

// Names from board files: what may stand as a whole file name, and as a
// part of one (where a prefix or an extension around it keeps a device name
// from being one).
TEST(PlainNameTest, PathsDrivesControlBytesAndDevicesNameNoFile) {
  using namespace std::string_literals;
  // part and file are judged separately because a device name such as CON is a valid part inside a
  // longer name but not a file name of its own. The s-suffixed "nul\0x"s keeps its embedded NUL,
  // so all five bytes are tested and the NUL fails as a control byte. A plain literal would end at
  // the NUL and test "nul", a device.
  const struct {
    std::string name;
    bool part;  // IsPlainNamePart
    bool file;  // IsPlainFileName
  } cases[] = {
      {"GENERAL", true, true},     {"gen-1.x", true, true},     {"CONSOLE", true, true},
      {"COM10", true, true},       {"LPT0", true, true},        {"a.b.c", true, true},
      {"\xE9t\xE9", true, true}, {"CON", true, false},        {"con", true, false},
      {"Nul.SUB", true, false},    {"aux", true, false},        {"PRN.X.Y", true, false},
      {"clock$", true, false},     {"COM1", true, false},       {"lpt9", true, false},
      {"", false, false},          {".", false, false},         {"..", false, false},
      {"../../ESC", false, false}, {"a..b", false, false},      {"a/b", false, false},
      {"/ESC", false, false},      {"..\\ESC", false, false}, {"a\\b", false, false},
      {"C:ESC", false, false},     {"ES\x01", false, false},   {"ES\x7F", false, false},
      {"tab\there", false, false}, {"nul\0x"s, false, false},
  };
  // Streaming the name labels a failing case; names holding control bytes are printed raw.
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainNamePart(c.name), c.part) << c.name;
    EXPECT_EQ(IsPlainFileName(c.name), c.file) << c.name;
  }
}

}  // namespace
