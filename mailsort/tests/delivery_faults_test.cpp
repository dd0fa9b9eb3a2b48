// A delivery of a mixed packet with one step of it failing, for every step:
// a fault door in place of the system's makes the n-th open, write,
// truncate or rename of the run fail (or the disk fill from the n-th write on), n walking over
// every operation a clean run makes. Each run is a whole mailsort run in a
// forked copy of the test, on a fresh board. After each, nothing may be
// lost or stored twice, no record may name a text that is not there and
// the counters must match the records; a second run with the fault gone
// must finish the work.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/startup.h"
#include "common/testing/fault_door.h"
#include "common/testing/recording_door.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/mailsort_run.h"

namespace {

using testing_support::BuildPacket;
using testing_support::DoorInUse;
using testing_support::FaultDoor;
using testing_support::FaultKind;
using testing_support::FaultPlan;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ParsePacket;
using testing_support::RecordingDoor;
using testing_support::ReplayChanges;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr size_t kWaitingMail = 423;  // u8 in the user record

// What one message of the packet must leave once it is done.
enum class Kind { kMail, kNotice, kPost, kReturn };

struct Expected {
  Kind kind;
  std::string title;  // e-mail and post title, notice text, returned title
  uint16_t user = 0;  // e-mail recipient
  std::string area;   // post: the sub's area
  std::string text;   // the stored text (e-mail, post)
};

class DeliveryFaultsTest : public DeliveryTest {
 protected:
  // Users 1..5; sub GEN (block file, type 100, subscribers 5, 7, 9) and
  // sub OWN (own files, type 101, no subscribers), both hosted here.
  void MakeMixedBoard() {
    MakeBoard(1, 5);
    WriteSubsTable({{"General", "GEN", 0, 100, 2, 0}, {"Own files", "OWN", 0, 100, 1, 0}});
    PlatformMakeDirectory(board->text_dir + "OWN");
    WriteWholeFile(Data("SUBS.XTR"), "!0\r\n$NET1 100 1\r\n!1\r\n$NET1 101 1\r\n");
    WriteWholeFile(board->NetDir(0) + "N100.NET", "5\r\n7\r\n9\r\n1\r\n");
    WriteWholeFile(board->NetDir(0) + "N101.NET", "5\r\n1\r\n");
    std::vector<PacketMessage> messages;
    expected_.clear();
    auto mail = [&](uint16_t user, const std::string& title, uint16_t from_user) {
      const std::string text = "Text of " + title;
      messages.push_back(MakeMessage(2, 0, MailBody(title, "JOE", text), user, 40, from_user));
      expected_.push_back({user > 5 ? Kind::kReturn : Kind::kMail, title, user, "",
                           "JOE\r\nSat Jul 01 08:56:43 1995\r\n" + text + "\x1A"});
    };
    auto post = [&](uint16_t type, const std::string& area, const std::string& title) {
      PacketMessage m = MakeMessage(3, type, MailBody(title, "Poster", "Words"), 0, 5, 4);
      m.header.timestamp = 900000000;
      messages.push_back(m);
      expected_.push_back(
          {Kind::kPost, title, 0, area, "Poster\r\nSat Jul 01 08:56:43 1995\r\nWords\x1A"});
    };
    mail(2, "For two", 11);
    mail(3, "For three", 12);
    mail(1, "For the sysop", 13);
    messages.push_back(MakeMessage(15, 0, std::string("Short note\0", 11), 4, 40, 14));
    expected_.push_back({Kind::kNotice, "Short note", 4, "", ""});
    post(100, "GEN", "Post in GEN");
    mail(9, "For nobody", 15);
    post(101, "OWN", "Post in OWN");
    mail(2, "Again for two", 16);
    WriteWholeFile(board->NetDir(0) + "LOCAL.NET", BuildPacket(messages));
  }

  struct RunCounts {
    int status = -1;
    uint64_t opens = 0, writes = 0, truncates = 0, renames = 0, injected = 0;
  };

  // One whole mailsort run in a forked copy, with the plan set.
  RunCounts Run(const FaultPlan& plan, bool multi_instance) {
    const std::string counts_path = board->root + "counts.txt";
    ChildOptions options;
    options.working_directory = board->root;
    options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
    if (multi_instance) options.set_environment = {"VARN_INSTANCE=1"};
    options.output_path = board->root + "console.txt";
    RunCounts counts;
    counts.status = RunForked(
        [&] {
          SetProgramKind(ProgramKind::kMailsort);
          SetRetryDelayForTesting(0);
          StartupArgs args;
          args.config_path = board->config_path;
          FaultDoor faults(&SystemDoor());
          DoorInUse in_use(&faults);
          faults.SetPlan(plan);
          const int status = ::RunMailsort(args);
          std::ostringstream out;
          out << faults.Count(FaultKind::kOpen) << ' ' << faults.Count(FaultKind::kWrite) << ' '
              << faults.Count(FaultKind::kTruncate) << ' ' << faults.Count(FaultKind::kRename)
              << ' ' << faults.Injected();
          faults.ClearPlan();
          WriteWholeFile(counts_path, out.str());
          return status;
        },
        options);
    std::istringstream in(ReadWholeFile(counts_path));
    in >> counts.opens >> counts.writes >> counts.truncates >> counts.renames >> counts.injected;
    PlatformDelete(counts_path);
    return counts;
  }

  // Messages of every outbound packet and spool of the network.
  std::vector<PacketMessage> Outbound() const {
    std::vector<PacketMessage> all;
    for (const std::string& name : PlatformFindFiles(board->NetDir(0), "P1-2*")) {
      for (const PacketMessage& m : ParsePacket(ReadWholeFile(board->NetDir(0) + name))) {
        all.push_back(m);
      }
    }
    return all;
  }

  static bool HasTitle(const PacketMessage& m, const std::string& title) {
    return m.body.find(title) != std::string::npos;
  }

  // How often each expected message is on the board now.
  int TimesStored(const Expected& e, std::vector<std::string>* problems) const {
    int times = 0;
    switch (e.kind) {
      case Kind::kMail:
        for (const HeaderRecord& r : EmailIndex()) {
          if (r.destination_user == 0 || r.title != e.title) continue;
          ++times;
          if (r.destination_user != e.user) problems->push_back(e.title + ": wrong user");
          if (StoredText(r.locator) != e.text) {
            problems->push_back(e.title + ": the record names a text that is not there");
          }
        }
        return times;
      case Kind::kNotice: {
        const std::string smw = ReadData("SMW.DAT");
        for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
          const uint8_t* r = reinterpret_cast<const uint8_t*>(smw.data()) + p;
          if (GetU16(r + 83) == e.user &&
              smw.compare(p, e.title.size() + 1, e.title + std::string(1, '\0')) == 0) {
            ++times;
          }
        }
        return times;
      }
      case Kind::kPost: {
        for (const HeaderRecord& r : SubPosts(e.area)) {
          if (r.title != e.title) continue;
          ++times;
          const std::string text =
              r.locator.storage_type == 1
                  ? ReadWholeFile(board->text_dir + e.area + "/" + Format("%x", r.locator.text_ref))
                  : StoredText(r.locator, e.area);
          if (text != e.text) {
            problems->push_back(e.title + ": the record names a text that is not there");
          }
        }
        // A post of GEN is passed on to its subscribers once, with it.
        int sent = 0;
        for (const PacketMessage& m : Outbound()) sent += m.header.main_type == 3 && HasTitle(m, e.title);
        if (sent != (e.area == "GEN" ? times : 0)) {
          problems->push_back(e.title + ": passed on " + std::to_string(sent) + " times");
        }
        return times;
      }
      case Kind::kReturn:
        for (const PacketMessage& m : Outbound()) times += HasTitle(m, e.title);
        return times;
    }
    return times;
  }

  // Every problem of the board as it stands after a run; all_done: the
  // packet must be gone.
  std::vector<std::string> Audit(bool all_done) const {
    std::vector<std::string> problems;
    const std::string packet_path = board->NetDir(0) + "LOCAL.NET";
    const bool packet_left = PlatformFileExists(packet_path);
    std::vector<PacketMessage> left;
    if (packet_left) {
      bool well_formed = false;
      left = ParsePacket(ReadWholeFile(packet_path), &well_formed);
      if (!well_formed || left.size() != expected_.size()) {
        problems.push_back("LOCAL.NET damaged");
        return problems;
      }
    }
    if (all_done && packet_left) problems.push_back("LOCAL.NET still there");
    for (size_t i = 0; i < expected_.size(); ++i) {
      const Expected& e = expected_[i];
      const bool marked = !packet_left || left[i].header.main_type == kProcessedType;
      const int times = TimesStored(e, &problems);
      if (times != (marked ? 1 : 0)) {
        problems.push_back(e.title + (marked ? " marked" : " unmarked") + " and stored " +
                           std::to_string(times) + " times");
      }
    }
    // Counters and waiting-mail counts against the records.
    std::map<uint16_t, int> per_user;
    int to_sysop = 0, others = 0;
    for (const HeaderRecord& r : EmailIndex()) {
      if (r.destination_user == 0) continue;
      ++per_user[r.destination_user];
      (r.destination_user == 1 ? to_sysop : others)++;
    }
    for (uint16_t user = 1; user <= 5; ++user) {
      if (UserRecord(user)[kWaitingMail] != per_user[user]) {
        problems.push_back("waiting mail of #" + std::to_string(user) + " is " +
                           std::to_string(UserRecord(user)[kWaitingMail]) + ", records " +
                           std::to_string(per_user[user]));
      }
    }
    const size_t posts = SubPosts("GEN").size() + SubPosts("OWN").size();
    if (StatusFieldOnDisk(kStatusMailCount) != others) problems.push_back("mail_count off");
    if (StatusFieldOnDisk(kStatusFeedbackCount) != to_sysop) {
      problems.push_back("feedback_count off");
    }
    if (StatusFieldOnDisk(kStatusPostCount) != posts) problems.push_back("post_count off");
    return problems;
  }

  // Walks every failure point of one kind of fault in one mode.
  void WalkFailurePoints(bool multi_instance, int* points) {
    MakeMixedBoard();
    const RunCounts clean = Run(FaultPlan{}, multi_instance);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(Audit(true), std::vector<std::string>{}) << "the clean run\n" << board->LogText();
    ASSERT_GT(clean.writes, 0u);
    struct Walk {
      FaultKind kind;
      uint64_t count;
      bool disk_full;
    } walks[] = {{FaultKind::kOpen, clean.opens, false},
                 {FaultKind::kWrite, clean.writes, false},
                 {FaultKind::kTruncate, clean.truncates, false},
                 {FaultKind::kRename, clean.renames, false},
                 {FaultKind::kWrite, clean.writes, true}};
    const int errors[] = {ENOSPC, EIO, EACCES};
    for (const Walk& walk : walks) {
      for (uint64_t n = 1; n <= walk.count; ++n) {
        FaultPlan plan;
        plan.kind = walk.kind;
        plan.nth = n;
        plan.error = errors[n % 3];
        plan.torn = walk.kind == FaultKind::kWrite && n % 2 == 0;
        plan.disk_full = walk.disk_full;
        const std::string what = Format("%s %s %llu (%s%s)", multi_instance ? "multi" : "single",
                                        walk.disk_full            ? "full disk from write"
                                        : walk.kind == FaultKind::kOpen  ? "open"
                                        : walk.kind == FaultKind::kWrite ? "write"
                                        : walk.kind == FaultKind::kTruncate ? "truncate"
                                                                            : "rename",
                                        static_cast<unsigned long long>(n),
                                        walk.disk_full ? "ENOSPC" : std::strerror(plan.error),
                                        plan.torn && !walk.disk_full ? ", torn" : "");
        MakeMixedBoard();
        const RunCounts faulty = Run(plan, multi_instance);
        ++*points;
        if (!walk.disk_full) {
          EXPECT_GT(faulty.injected, 0u) << what;
        }
        EXPECT_EQ(Audit(false), std::vector<std::string>{}) << what << "\n"
                                                            << ReadWholeFile(board->log_dir + "NETDAT0.LOG");
        const RunCounts rerun = Run(FaultPlan{}, multi_instance);
        EXPECT_EQ(rerun.status, 0) << what;
        EXPECT_EQ(Audit(true), std::vector<std::string>{}) << what << ", after the rerun";
        if (HasFailure()) return;
      }
    }
  }

  std::vector<Expected> expected_;
};

TEST_F(DeliveryFaultsTest, EveryFailurePointLosesNothingAndTheRerunFinishes) {
  for (const bool multi_instance : {false, true}) {
    int points = 0;
    WalkFailurePoints(multi_instance, &points);
    std::printf("%s instance: %d failure points\n", multi_instance ? "multi" : "single", points);
    if (HasFailure()) return;
  }
}

// Relative path -> contents of every file under root but the console copy.
std::map<std::string, std::string> BoardFiles(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().string().substr(root.size());
    if (relative == "console.txt") continue;
    out[relative] = entry.is_directory() ? "<dir>" : ReadWholeFile(entry.path().string());
  }
  return out;
}

// A whole run recorded through the recording door, replayed onto a copy of
// the board as it stood before the run, gives the board the run left: the
// record holds every change the run made to the disk.
TEST_F(DeliveryFaultsTest, ARecordedRunReplayedRebuildsTheBoard) {
  MakeMixedBoard();
  std::string root = board->root;
  while (root.back() == '/') root.pop_back();
  const std::string copy = root + ".copy/";
  std::filesystem::copy(root, copy, std::filesystem::copy_options::recursive);
  ChildOptions options;
  options.working_directory = board->root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  options.output_path = board->root + "console.txt";
  const int status = RunForked(
      [&] {
        SetProgramKind(ProgramKind::kMailsort);
        SetRetryDelayForTesting(0);
        StartupArgs args;
        args.config_path = board->config_path;
        RecordingDoor recorder(&SystemDoor());
        int result = 0;
        {
          testing_support::DoorInUse in_use(&recorder);
          result = ::RunMailsort(args);
        }
        if (recorder.changes().empty() || !ReplayChanges(recorder.changes(), board->root, copy)) {
          return 99;
        }
        return result;
      },
      options);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Audit(true), std::vector<std::string>{});
  const auto after = BoardFiles(board->root);
  EXPECT_EQ(BoardFiles(copy), after);
  EXPECT_GT(after.size(), 10u);
  PlatformRemoveTree(copy);
}

}  // namespace
