/*
 * Exercises WriteRoutingDatabase against a temporary network directory. The three output files are
 * read back and checked field by field and byte by byte, and the list files are checked for the
 * new BBSDATA.NET stamp. Two file doors wrap the system calls: one records each change to prove
 * that every file is created, synced, renamed and has its directory synced, and the other fails a
 * chosen call to prove that the old file survives. The 300 records of ThreeHundredRecords exceed
 * kRoutingRunRecords, so BBSDATA.NET is written as one run of 256 records and one of 44.
 */
#include "meshcalc/routing_database.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/testing/fault_door.h"
#include "common/testing/recording_door.h"
#include "meshcalc/output_test_support.h"

namespace {

using output_testing::TempDirectory;

// 300 records: this system 1 routed to itself, every third system without a
// route, the rest routed through system 2 at (i % 5) + 1 hops.
NetworkModel ThreeHundredRecords(const std::string& directory) {
  NetworkModel model;
  model.directory = directory;
  model.this_system = 1;
  // For i = 0 to 299, i = 0 is this system, i = 3, 6, … 297 are the 99 unrouted systems, and the
  // other 200 are routed, which gives the 201 expected below.
  for (int i = 0; i < 300; ++i) {
    NodeRecord r;
    r.system = static_cast<uint16_t>(i + 1);
    std::snprintf(r.phone, sizeof(r.phone), "555-%04d", i);
    std::snprintf(r.name, sizeof(r.name), "System %d", i + 1);
    r.group = static_cast<uint8_t>(i % 3);
    r.speed = 2400;
    r.flags = static_cast<uint16_t>(i);
    if (i == 0) {
      r.route = 1;
      r.hops = 0;
      r.cost = 0.0f;
    } else if (i % 3 == 0) {
      r.route = kNoRoute;
      r.hops = kUnreachedHops;
      r.cost = kUnreachedCost;
    } else {
      r.route = 2;
      r.hops = static_cast<int16_t>(i % 5 + 1);
      r.cost = 0.25f * static_cast<float>(i);
    }
    model.node_table.push_back(r);
  }
  model.has_node_table = true;
  return model;
}

TEST(RoutingDatabaseTest, WritesAllThreeFilesForThreeHundredRecords) {
  TempDirectory net;
  NetworkModel model = ThreeHundredRecords(net.path);
  SetQuiet(true);
  const int32_t routed = WriteRoutingDatabase(&model);
  EXPECT_EQ(routed, 201);  // this system and 200 others; 99 without a route

  const std::string data = net.Read("BBSDATA.NET");
  // Each of the 300 records takes 68 bytes, 300 × 68 = 20400, and the index and route files take 2
  // bytes a record, 600.
  ASSERT_EQ(data.size(), 20400u);
  const std::string index = net.Read("BBSDATA.IND");
  const std::string routes = net.Read("BBSDATA.ROU");
  ASSERT_EQ(index.size(), 600u);
  ASSERT_EQ(routes.size(), 600u);
  for (size_t i = 0; i < 300; ++i) {
    const NodeRecord& r = model.node_table[i];
    // Offsets follow the NodeRecord image: system at 0, phone at 2, name at 15, group 55, speed
    // 56, flags 58, route 60, hops 62, cost 64.
    const auto* record = reinterpret_cast<const uint8_t*>(data.data()) + i * kNodeRecordSize;
    EXPECT_EQ(GetU16(record), r.system);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record) + 2), r.phone);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record) + 15), r.name);
    EXPECT_EQ(record[55], r.group);
    EXPECT_EQ(GetU16(record + 56), r.speed);
    EXPECT_EQ(GetU16(record + 58), r.flags);
    EXPECT_EQ(static_cast<int16_t>(GetU16(record + 60)), r.route);
    EXPECT_EQ(static_cast<int16_t>(GetU16(record + 62)), r.hops);
    EXPECT_EQ(GetF32(record + 64), r.cost);
    const auto* ind = reinterpret_cast<const uint8_t*>(index.data()) + 2 * i;
    const auto* rou = reinterpret_cast<const uint8_t*>(routes.data()) + 2 * i;
    EXPECT_EQ(GetU16(ind), r.route == kNoRoute ? 0 : r.system) << i;
    EXPECT_EQ(GetU16(rou), static_cast<uint16_t>(r.route)) << i;
  }
  // This system, a routed and an unrouted system, byte for byte.
  EXPECT_EQ(index.substr(0, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(routes.substr(0, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(index.substr(2, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(routes.substr(2, 2), std::string("\x02\x00", 2));
  // Record 3 (i = 3) is the first unrouted record, so its index is 0 and its route of -1 is stored
  // as two 0xFF bytes.
  EXPECT_EQ(index.substr(6, 2), std::string("\x00\x00", 2));
  EXPECT_EQ(routes.substr(6, 2), std::string("\xFF\xFF", 2));
  // Bytes 60 to 63 of record 3 are its route followed by its hops, in little-endian order.
  EXPECT_EQ(data.substr(3 * 68 + 60, 4), std::string("\xFF\xFF\x10\x27", 4));
}

TEST(RoutingDatabaseTest, ListFilesCarryTheStampOfBbsdata) {
  TempDirectory net;
  // The connection list exists only as Connect.Net and the callout list not at all, so one
  // existing file under its own spelling and one missing file are both covered.
  net.Write("BBSLIST.NET", "@1 \"One\"\r\n");
  net.Write("Connect.Net", "@1 2=1\r\n");
  FileStamp old_stamp{1000000000, 0};
  PlatformSetStamp(net.path + "BBSLIST.NET", old_stamp);
  PlatformSetStamp(net.path + "Connect.Net", old_stamp);
  NetworkModel model = ThreeHundredRecords(net.path);
  SetQuiet(true);
  WriteRoutingDatabase(&model);

  FileStamp data_stamp;
  ASSERT_TRUE(PlatformGetStamp(net.path + "BBSDATA.NET", &data_stamp));
  for (const char* name : {"BBSLIST.NET", "Connect.Net", "callout.net"}) {
    FileStamp stamp;
    ASSERT_TRUE(PlatformGetStamp(net.path + name, &stamp)) << name;
    EXPECT_EQ(stamp.seconds, data_stamp.seconds) << name;
    EXPECT_EQ(stamp.nanoseconds, data_stamp.nanoseconds) << name;
  }
  // Contents untouched; the missing callout list is created empty under the
  // name the program spells.
  EXPECT_EQ(net.Read("BBSLIST.NET"), "@1 \"One\"\r\n");
  EXPECT_EQ(net.Read("Connect.Net"), "@1 2=1\r\n");
  EXPECT_TRUE(testing_support::PathExists(net.path + "callout.net"));
  EXPECT_EQ(net.Read("callout.net"), "");
}

TEST(RoutingDatabaseTest, EmptyTableGivesThreeEmptyFiles) {
  TempDirectory net;
  // The stale BBSDATA.IND must become empty: with zero bytes, Replacement::Write returns true
  // without a call, and Commit still renames the empty temporary over the file.
  net.Write("BBSDATA.IND", "old contents");
  NetworkModel model;
  model.directory = net.path;
  model.has_node_table = true;
  SetQuiet(true);
  EXPECT_EQ(WriteRoutingDatabase(&model), 0);
  for (const char* name : {"BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU"}) {
    EXPECT_TRUE(testing_support::PathExists(net.path + name)) << name;
    EXPECT_EQ(net.Read(name), "") << name;
  }
}

// Each file of the database is written beside itself, synced, and renamed
// over the old one, and the directory synced after: the old file is never
// written in place, so a reader or a power cut sees it whole or the new one.
TEST(RoutingDatabaseTest, EachFileIsWrittenBesideSyncedAndRenamedOver) {
  using testing_support::RecordedChange;
  TempDirectory net;
  for (const char* name : {"BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU"}) net.Write(name, "old");
  NetworkModel model = ThreeHundredRecords(net.path);
  SetQuiet(true);
  // DoorInUse routes the writer's file calls through the recorder only inside the braces.
  testing_support::RecordingDoor recorder(&SystemDoor());
  std::string failure;
  {
    testing_support::DoorInUse in_use(&recorder);
    EXPECT_EQ(WriteRoutingDatabase(&model, &failure), 201);
  }
  EXPECT_EQ(failure, "");
  for (const char* name : {"BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU"}) {
    SCOPED_TRACE(name);
    const std::string path = net.path + name;
    std::vector<RecordedChange::Kind> steps;  // what befell the file and its new content
    std::string temporary;
    for (const RecordedChange& c : recorder.changes()) {
      // The temporary is found as the source of the rename whose target is this file.
      if (c.kind == RecordedChange::kRename && c.target == path) temporary = c.path;
    }
    ASSERT_FALSE(temporary.empty());
    // BesideName puts '~' before the file name, which gives net.path + "~BBSDATA.NET.new", and
    // that path does not contain net.path + "BBSDATA".
    EXPECT_EQ(temporary.find(net.path + "BBSDATA"), std::string::npos)
        << "a name of the database's own pattern: " << temporary;
    bool renamed = false;
    for (const RecordedChange& c : recorder.changes()) {
      if (c.path == path) steps.push_back(c.kind);  // the old file itself: never touched
      // Writes to the temporary are left out because their number varies: BBSDATA.NET gets one per
      // run (two here), while each other file gets one.
      if (c.path == temporary && c.kind != RecordedChange::kWrite) steps.push_back(c.kind);
      if (c.kind == RecordedChange::kRename && c.target == path) renamed = true;
      // Only the first directory sync after this file's rename counts, and the break keeps the
      // later files' steps out of the list.
      if (renamed && c.kind == RecordedChange::kSyncDirectory) {
        steps.push_back(c.kind);
        break;
      }
    }
    EXPECT_EQ(steps, (std::vector<RecordedChange::Kind>{
                         RecordedChange::kCreate, RecordedChange::kSync, RecordedChange::kRename,
                         RecordedChange::kSyncDirectory}));
    EXPECT_NE(net.Read(name), "old");
    EXPECT_FALSE(testing_support::PathExists(temporary));
  }
}

// A file that cannot be replaced keeps its old contents whole, leaves no
// file of its own behind, and is named with the cause; a BBSDATA.NET not
// written leaves the list stamps alone.
TEST(RoutingDatabaseTest, AFileThatCannotBeReplacedStaysWhole) {
  using testing_support::FaultKind;
  SetProgramKind(ProgramKind::kMeshcalc);
  struct Case {
    const char* what;
    FaultKind kind;  // the fault door's first operation of this kind fails
    bool locked;     // instead: another program holds BBSDATA.NET
    const char* cause;
  } cases[] = {
      {"locked", FaultKind::kOpen, true, "BBSDATA.NET: locked by another program"},
      {"full disk", FaultKind::kWrite, false, "BBSDATA.NET: cannot write "},
      {"sync fails", FaultKind::kSync, false, "BBSDATA.NET: cannot sync "},
      {"rename fails", FaultKind::kRename, false, "BBSDATA.NET: cannot rename "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory net;
    net.Write("BBSDATA.NET", "old database");
    net.Write("BBSLIST.NET", "@1\r\n");
    FileStamp list_stamp{1000000000, 0};
    PlatformSetStamp(net.path + "BBSLIST.NET", list_stamp);
    NetworkModel model = ThreeHundredRecords(net.path);
    SetQuiet(true);
    testing_support::FaultDoor faults(&SystemDoor());
    int holder = -1;
    if (c.locked) {
      holder = ReadOnlyOpen(net.path + "BBSDATA.NET");
      ASSERT_GE(holder, 1);
    } else {
      testing_support::FaultPlan plan;
      plan.kind = c.kind;
      // With nth = 1 the first call of the kind fails, and BBSDATA.NET is written first, so it is
      // the file that fails. A write fails with ENOSPC as on a full disk, and other calls fail
      // with EIO.
      plan.nth = 1;
      plan.error = c.kind == FaultKind::kWrite ? ENOSPC : EIO;
      faults.SetPlan(plan);
    }
    std::string failure;
    {
      testing_support::DoorInUse in_use(&faults);
      WriteRoutingDatabase(&model, &failure);
    }
    CloseFile(holder);
    // rfind at 0 tests only the prefix, because the write, sync and rename causes go on with the
    // temporary's name.
    EXPECT_EQ(failure.rfind(net.path + c.cause, 0), 0u) << failure;
    EXPECT_EQ(net.Read("BBSDATA.NET"), "old database");
    // ReplaceFile still runs for BBSDATA.IND after BBSDATA.NET fails. failure keeps the first
    // cause, since a later one is set only while it is empty.
    EXPECT_EQ(net.Read("BBSDATA.IND").size(), 600u) << "the other files are still written";
    FileStamp stamp;
    // StampListFiles runs only when WriteNodeRecords succeeds, so the list keeps its old stamp.
    ASSERT_TRUE(PlatformGetStamp(net.path + "BBSLIST.NET", &stamp));
    EXPECT_EQ(stamp.seconds, list_stamp.seconds);
    // No '~' temporary may remain. Commit deletes it after a failed rename, the Replacement
    // destructor deletes it while its handle is open, and the locked case never creates it.
    EXPECT_EQ(PlatformFindFiles(net.path, "~*"), std::vector<std::string>{});
  }
}

}  // namespace
