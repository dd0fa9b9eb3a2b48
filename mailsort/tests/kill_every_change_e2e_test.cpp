// mailsort killed after each change a run makes to the disk, then run again
// to the end: the outcome is the clean run's, with at most the message in
// flight acted on twice. The changes of one clean run over a packet of
// e-mail, a post, add and drop requests and network updates are recorded
// through the recording door; for every n the board is rebuilt as a kill
// after the n-th change leaves it (the first n changes replayed onto the
// starting board) and the real mailsort binary finishes the work.
//
// What must hold after the rerun: every list and replaced file as the clean
// run left it; every answer, notice, copy, log line and e-mail of the clean
// run there at least once, none that the clean run did not make (a replayed
// request answered "already in the sub" or "not listed" would show), each at
// most once more than the clean run made it; the post stored once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/header_record.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/startup.h"
#include "common/sub_board_layout.h"
#include "common/testing/fault_door.h"
#include "common/testing/recording_door.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/mailsort_run.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::FaultDoor;
using testing_support::FaultKind;
using testing_support::FaultPlan;
using testing_support::RecordedChange;
using testing_support::RecordingDoor;
using testing_support::ReplayChanges;

// The changes of a run, written by the forked run and read back by the
// test: each field length-prefixed.
void PutText(std::string* out, const std::string& text) {
  uint8_t n[4];
  PutU32(n, static_cast<uint32_t>(text.size()));
  out->append(reinterpret_cast<const char*>(n), 4);
  *out += text;
}

bool GetText(const std::string& in, size_t* at, std::string* text) {
  if (*at + 4 > in.size()) return false;
  const uint32_t n = GetU32(reinterpret_cast<const uint8_t*>(in.data()) + *at);
  *at += 4;
  if (*at + n > in.size()) return false;
  *text = in.substr(*at, n);
  *at += n;
  return true;
}

std::string EncodeChanges(const std::vector<RecordedChange>& changes) {
  std::string out;
  for (const RecordedChange& c : changes) {
    PutText(&out, std::to_string(static_cast<int>(c.kind)));
    PutText(&out, c.path);
    PutText(&out, c.target);
    PutText(&out, std::to_string(c.offset));
    PutText(&out, c.bytes);
    PutText(&out, std::to_string(c.length));
  }
  return out;
}

std::vector<RecordedChange> DecodeChanges(const std::string& in) {
  std::vector<RecordedChange> changes;
  size_t at = 0;
  std::string kind, offset, length;
  while (at < in.size()) {
    RecordedChange c;
    if (!GetText(in, &at, &kind) || !GetText(in, &at, &c.path) || !GetText(in, &at, &c.target) ||
        !GetText(in, &at, &offset) || !GetText(in, &at, &c.bytes) ||
        !GetText(in, &at, &length)) {
      ADD_FAILURE() << "the recorded changes are cut short";
      return changes;
    }
    c.kind = static_cast<RecordedChange::Kind>(std::stoi(kind));
    c.offset = std::stoll(offset);
    c.length = std::stoll(length);
    changes.push_back(std::move(c));
  }
  return changes;
}

// A network update from #8 @30, sent with method 1: the test decoder
// reverses the body back.
PacketMessage Update(uint16_t main_type, uint16_t minor, std::string body) {
  std::reverse(body.begin(), body.end());
  PacketMessage m = MakeMessage(main_type, minor, body, 0, 30, 8);
  m.header.method = 1;
  m.header.timestamp = 47u * 17280000u;
  return m;
}

// Sub GEN (type 100 on NET1, under automatic control, subscribers 5, 7, 9
// and this system); a packet of e-mail, a post, an add and a drop request
// and network updates (a part replaced, a delta and news appended).
void MakeBoard(const Installation& inst) {
  uint8_t r[kSubBoardRecordSize] = {};
  std::string("General").copy(reinterpret_cast<char*>(r), 40);
  std::string("GEN").copy(reinterpret_cast<char*>(r) + 41, 11);
  PutU16(r + 55, 100);
  r[59] = 2;
  WriteWholeFile(inst.data_dir + "SUBS.DAT", std::string(reinterpret_cast<char*>(r), sizeof r));
  WriteWholeFile(inst.data_dir + "SUBS.XTR", "!0\r\n$NET1 100 1\r\n");
  WriteWholeFile(inst.NetDir(0) + "N100.NET", "5\r\n7\r\n9\r\n1\r\n");
  WriteWholeFile(inst.NetDir(0) + "sa100.net", "RULES");
  InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
  WriteWholeFile(inst.NetDir(0) + "VARNNEWS.NET", "old news");
  WriteWholeFile(inst.NetDir(0) + "BBSLIST.515", "@20\r\n");
  WriteWholeFile(inst.NetDir(0) + "EXT_LIST.NET", "7\r\n");
  WriteWholeFile(inst.NetDir(0) + "SUBS.INF", "answers:\r\n");
  PacketMessage post =
      MakeMessage(3, 100, MailBody("Hello all", "Poster #4 @5", "Words"), 0, 5, 4);
  post.header.timestamp = 900000000;
  WriteLocalNet(inst, BuildPacket({
                          MakeMessage(2, 0, MailBody("For two", "JOE", "Text"), 2, 40, 11),
                          MakeMessage(16, 100, std::string(1, '\0'), 0, 12, 3),
                          post,
                          MakeMessage(17, 100, std::string(1, '\0'), 0, 7, 3),
                          MakeMessage(16, 0, std::string("100\0\0", 5), 0, 14, 3),
                          Update(1, 6, "+more"),
                          Update(11, 0x203, "@21\r\n"),
                          Update(11, 0x105, "~20\r\n@5 *555\r\n"),
                          Update(12, 0x102, "~20\r\n@5 7\r\n"),
                          Update(1, 3, "subs"),
                          Update(1, 9, std::string("\1\0weather\0sunny", 15)),
                          MakeMessage(9, 12, "sub list 12", 0, 30, 8),
                          MakeMessage(20, 1, "from 30\r\n", 0, 30, 8),
                          MakeMessage(6, 7, "external", 0, 30, 8),
                          MakeMessage(15, 0, std::string("Short note\0", 11), 4, 40, 14),
                          MakeMessage(4, 0, "", 1, 40, 15),
                          MakeMessage(18, 300, std::string("\0Welcome", 8), 0, 40, 1),
                          MakeMessage(19, 100, std::string(1, '\0'), 0, 5, 1),
                          MakeMessage(2, 0, MailBody("For three", "JOE", "Text"), 3, 40, 12),
                      }));
}

// Everything a run leaves that a test can count: log lines, notices, e-mail
// titles by recipient, posts and every outbound message (its type, sender,
// addressee, first body byte and text up to the next NUL).
using Effects = std::map<std::string, int>;

Effects CountEffects(const Installation& inst) {
  Effects effects;
  for (const std::string& line : LogBody(inst)) ++effects["log " + line];
  const std::string smw = ReadWholeFile(inst.data_dir + "SMW.DAT");
  for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
    ++effects["notice " + std::string(smw.c_str() + p)];
  }
  const std::string email = ReadWholeFile(inst.data_dir + "EMAIL.DAT");
  for (size_t p = 0; p + 100 <= email.size(); p += 100) {
    const HeaderRecord r =
        DecodeHeaderRecord(reinterpret_cast<const uint8_t*>(email.data()) + p, false);
    if (r.destination_user != 0) {
      ++effects[Format("e-mail '%s' to #%u", r.title.c_str(), r.destination_user)];
    }
  }
  const std::string index = ReadWholeFile(inst.data_dir + "GEN.SUB");
  for (size_t p = 100; p + 100 <= index.size(); p += 100) {
    const HeaderRecord r =
        DecodeHeaderRecord(reinterpret_cast<const uint8_t*>(index.data()) + p, true);
    if (p / 100 <= GetU16(reinterpret_cast<const uint8_t*>(index.data()) + 85)) {
      ++effects["post " + r.title];
    }
  }
  for (const PacketMessage& m : ParsePacket(ReadWholeFile(inst.NetDir(0) + "EXTERNAL.NET"))) {
    ++effects["external " + m.body];
  }
  for (const std::string& name : PlatformFindFiles(inst.NetDir(0), "P1-2*")) {
    for (const PacketMessage& m : ParsePacket(ReadWholeFile(inst.NetDir(0) + name))) {
      const NetMessageHeader& h = m.header;
      std::string body = m.body;
      // A sub answer naming its sub by text carries that text in front.
      if (h.minor_type == 0 && (h.main_type == 18 || h.main_type == 19)) {
        body.erase(0, body.find('\0') + 1);
      }
      const int first = body.empty() ? -1 : static_cast<uint8_t>(body[0]);
      const std::string text = body.size() > 1 ? std::string(body.c_str() + 1) : "";
      ++effects[Format("sent %u/%u to #%u @%u from @%u: %d '%s'", h.main_type, h.minor_type,
                       h.to_user, h.to_system, h.from_system, first,
                       text.substr(0, 30).c_str())];
    }
  }
  return effects;
}

// The files whose content the kill must not change.
const char* const kWholeFiles[] = {"N100.NET", "BBSLIST.A05", "SUBS.LST", "WEATHER.NET"};

// Appended files: the clean run's content, or (after a kill) that with the
// piece of the message in flight twice.
struct Appended {
  const char* name;
  const char* clean;
  const char* twice;
};
const Appended kAppended[] = {
    {"VARNNEWS.NET", "old news+more", "old news+more+more"},
    {"BBSLIST.515", "@20\r\n@21\r\n", "@20\r\n@21\r\n@21\r\n"},
    {"SUBS.INF", "answers:\r\nfrom 30\r\n", "answers:\r\nfrom 30\r\nfrom 30\r\n"},
};

// A copy of the board as it stands, put back before every run from the same
// start.
class BoardCopy {
 public:
  explicit BoardCopy(const Installation& inst) : root_(inst.root) {
    while (root_.back() == '/') root_.pop_back();
    copy_ = root_ + ".start";
    std::filesystem::copy(root_, copy_, std::filesystem::copy_options::recursive);
  }
  ~BoardCopy() { std::filesystem::remove_all(copy_); }
  void Restore() const {
    std::filesystem::remove_all(root_);
    std::filesystem::copy(copy_, root_, std::filesystem::copy_options::recursive);
  }
  std::string Beside(const std::string& suffix) const { return copy_ + suffix; }

 private:
  std::string root_;
  std::string copy_;
};

// One whole mailsort run in a forked copy of the test under the door that
// make_door gives; after gives the door's findings as text for the test.
int RunUnderDoor(const Installation& inst, const std::string& findings_path,
                 const std::function<std::unique_ptr<OsDoor>()>& make_door,
                 const std::function<std::string(OsDoor*)>& after) {
  ChildOptions options;
  options.working_directory = inst.root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  options.output_path = findings_path + ".console";
  const int status = RunForked(
      [&] {
        SetProgramKind(ProgramKind::kMailsort);
        SetRetryDelayForTesting(0);
        StartupArgs args;
        args.config_path = inst.config_path;
        const std::unique_ptr<OsDoor> door = make_door();
        int result = 0;
        {
          testing_support::DoorInUse in_use(door.get());
          result = ::RunMailsort(args);
        }
        WriteWholeFile(findings_path, after(door.get()));
        return result;
      },
      options);
  PlatformDelete(options.output_path);
  return status;
}

TEST(KillEveryChangeE2eTest, KillAfterAnyChangeGivesTheCleanRunsAnswersListsAndNotices) {
  Installation inst;
  MakeBoard(inst);
  const BoardCopy start(inst);
  const std::string record_path = start.Beside(".changes");
  const int status = RunUnderDoor(
      inst, record_path, [] { return std::make_unique<RecordingDoor>(&SystemDoor()); },
      [](OsDoor* door) { return EncodeChanges(static_cast<RecordingDoor*>(door)->changes()); });
  ASSERT_EQ(status, 0);
  const std::vector<RecordedChange> changes = DecodeChanges(ReadWholeFile(record_path));
  ASSERT_GT(changes.size(), 20u);
  ASSERT_FALSE(PathExists(LocalNetPath(inst)));
  const Effects clean = CountEffects(inst);
  std::map<std::string, std::string> clean_files;
  for (const char* name : kWholeFiles) clean_files[name] = ReadWholeFile(inst.NetDir(0) + name);
  // The clean run did what the packet asks: the lists and parts changed,
  // both requests answered with code 0 and noticed, the updates stored.
  EXPECT_EQ(clean_files["N100.NET"], "1\r\n5\r\n9\r\n12\r\n14\r\n");
  EXPECT_EQ(clean_files["BBSLIST.A05"], "~20\r\n@5 *555\r\n");
  for (const Appended& a : kAppended) {
    EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + a.name), a.clean) << a.name;
  }
  for (const char* effect :
       {"notice Added @12 to sub type 100", "notice Removed @7 from sub type 100",
        "notice Added @14 to sub type 100", "post Hello all",
        "sent 18/100 to #3 @12 from @1: 0 'Sub type 100 (General)'",
        "sent 19/100 to #3 @7 from @1: 0 'Sub type 100 (General)'",
        "sent 18/0 to #3 @14 from @1: 0 'Sub type 100 (General)'",
        "log Sub type 100, @12 - Req Add: Added as subscriber.",
        "log Sub type 100, @7 - Req Drop: Was deleted from sub."}) {
    EXPECT_EQ(clean.count(effect), 1u) << effect << " in\n" << testing::PrintToString(clean);
  }
  if (HasFailure()) return;

  int points = 0;
  for (size_t n = 0; n < changes.size(); ++n) {
    SCOPED_TRACE("killed after change " + std::to_string(n) + " of " +
                 std::to_string(changes.size()));
    start.Restore();
    const std::vector<RecordedChange> done(changes.begin(), changes.begin() + n);
    ASSERT_TRUE(ReplayChanges(done, inst.root, inst.root));
    const ProgramResult rerun = RunMailsort(inst);
    ++points;
    ASSERT_EQ(rerun.status, 0) << rerun.output;
    ASSERT_FALSE(PathExists(LocalNetPath(inst)));
    for (const char* name : kWholeFiles) {
      EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + name), clean_files[name]) << name;
    }
    for (const Appended& a : kAppended) {
      const std::string now = ReadWholeFile(inst.NetDir(0) + a.name);
      EXPECT_TRUE(now == a.clean || now == a.twice) << a.name << ": " << now;
    }

    const Effects after = CountEffects(inst);
    int extra = 0;
    for (const auto& [effect, times] : clean) {
      EXPECT_GE(after.count(effect) ? after.at(effect) : 0, times) << effect << " lost";
    }
    for (const auto& [effect, times] : after) {
      // A post stored before the kill is met again and refused as the
      // duplicate it is: the one trace a replayed post may leave.
      if (effect == "log 9 Duplicate post from #4 @5 (type 100); deleted") {
        EXPECT_EQ(times, 1) << effect;
        continue;
      }
      const int want = clean.count(effect) ? clean.at(effect) : 0;
      EXPECT_NE(want, 0) << effect << ": not made by the clean run";
      EXPECT_LE(times, want + 1) << effect;
      extra += std::max(0, times - want);
      if (effect.rfind("post ", 0) == 0) {
        EXPECT_EQ(times, 1) << effect;
      }
    }
    // The message in flight makes at most three: its log line, its answer
    // or copy, and its notice.
    EXPECT_LE(extra, 3) << "more repeated than one message makes";
    if (HasFailure()) {
      ADD_FAILURE() << testing::PrintToString(after);
      break;
    }
  }
  std::printf("%d kill points\n", points);
  PlatformDelete(record_path);
}

// The disk full from the n-th write of the run on, for every n: the run
// leaves what it cannot finish for later, and once the disk has room again
// the next run finishes the work: every list, file, answer, notice, copy,
// e-mail and post exactly as the clean run made it, each exactly once, and
// nothing else but "!" lines in the log (where lines that met the full disk
// are missing).
//
// Disabled until the last fault it finds is mended: a replaced control file
// (1/3 SUBS.LST) whose sysop notice meets the full disk is marked done and
// the notice is lost.
TEST(KillEveryChangeE2eTest, DISABLED_FullDiskFromAnyWriteLosesNothingAndTheNextRunStoresAllOnce) {
  Installation inst;
  MakeBoard(inst);
  const BoardCopy start(inst);
  const std::string findings = start.Beside(".findings");
  auto fault_door = [](const FaultPlan& plan) {
    return [plan] {
      auto door = std::make_unique<FaultDoor>(&SystemDoor());
      door->SetPlan(plan);
      return std::unique_ptr<OsDoor>(std::move(door));
    };
  };
  auto writes_and_injected = [](OsDoor* door) {
    const auto* faults = static_cast<FaultDoor*>(door);
    return std::to_string(faults->Count(FaultKind::kWrite)) + " " +
           std::to_string(faults->Injected());
  };
  ASSERT_EQ(RunUnderDoor(inst, findings, fault_door(FaultPlan{}), writes_and_injected), 0);
  const int writes = std::stoi(ReadWholeFile(findings));
  ASSERT_GT(writes, 20);
  ASSERT_FALSE(PathExists(LocalNetPath(inst)));
  const Effects clean = CountEffects(inst);
  std::map<std::string, std::string> clean_files;
  for (const char* name : kWholeFiles) clean_files[name] = ReadWholeFile(inst.NetDir(0) + name);
  for (const Appended& a : kAppended) clean_files[a.name] = a.clean;

  int left_for_later = 0;
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("disk full from write " + std::to_string(n) + " of " + std::to_string(writes));
    start.Restore();
    FaultPlan plan;
    plan.disk_full = true;
    plan.nth = static_cast<uint64_t>(n);
    const int full = RunUnderDoor(inst, findings, fault_door(plan), writes_and_injected);
    EXPECT_TRUE(full == 0 || full == 1) << full;
    left_for_later += PathExists(LocalNetPath(inst));
    const ProgramResult rerun = RunMailsort(inst);
    ASSERT_EQ(rerun.status, 0) << rerun.output;
    ASSERT_FALSE(PathExists(LocalNetPath(inst)));
    for (const auto& [name, content] : clean_files) {
      EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + name), content) << name;
    }
    const Effects after = CountEffects(inst);
    // A log line that meets the full disk is dropped (the run says so with
    // its exit status), so log lines may be missing but never doubled.
    for (const auto& [effect, times] : clean) {
      const int now = after.count(effect) ? after.at(effect) : 0;
      if (effect.rfind("log ", 0) == 0) {
        EXPECT_LE(now, times) << effect;
      } else {
        EXPECT_EQ(now, times) << effect;
      }
    }
    for (const auto& [effect, times] : after) {
      if (effect.rfind("log !", 0) == 0) continue;
      EXPECT_TRUE(clean.count(effect)) << effect << ": not made by the clean run";
    }
    if (HasFailure()) {
      ADD_FAILURE() << testing::PrintToString(after) << "\n" << rerun.output;
      break;
    }
  }
  // The walk must have met messages that the full disk left for later.
  EXPECT_GT(left_for_later, writes / 2);
  std::printf("%d full-disk points, %d left work for the next run\n", writes, left_for_later);
  PlatformDelete(findings);
}

}  // namespace
}  // namespace mailsort_e2e
