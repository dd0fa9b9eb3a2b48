// The power fails in the middle of a mailsort run; after it comes back,
// mailsort runs again. A run over a packet of every kind of message is
// recorded once through the recording door; for each cut the files are
// built as a disk may hold them (what was synced is there, every other write,
// cut, new name, rename and delete is kept or lost, writes may tear at sector
// boundaries), then mailsort runs on them. After that run nothing of the
// packet may be lost: every e-mail, notice, post, sub request, list part,
// delta and received file is there as the clean run left it, every index
// record names a whole text, the counts match the records, every outbound
// packet walks to its end. A cut may cost at most one message done twice, as
// a kill may.
//
// NETMAIL_POWER_CUT_STATES: random cuts besides the one at every sync (default 40);
// NETMAIL_POWER_CUT_SEED: the first seed (default 2026);
// NETMAIL_POWER_CUT_ONLY=cut:seed:keep_percent: that one state and no other.
// scripts/power_cut.sh runs the long walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <tuple>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/notice_record_layout.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/startup.h"
#include "common/status_layout.h"
#include "common/testing/fault_door.h"
#include "common/testing/power_cut.h"
#include "common/testing/recording_door.h"
#include "mailsort/mailsort_run.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using namespace std::string_literals;
using testing_support::DiskAfterCut;
using testing_support::PowerCut;
using testing_support::RecordedChange;

constexpr size_t kWaitingMail = 423;  // u8 in the user record
constexpr uint16_t kUsers = 5;
constexpr int kGenMaximum = 3;  // GEN is full before the run: a new post drops the oldest
// Runs as one of several instances, where every count is written as it
// moves (a single instance saves them at the end, so a kill loses them).
constexpr const char* kInstance = "VARN_INSTANCE=1";

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// A network update from #8 @30, sent with method 1: the test's method-1
// decoder reverses the body back.
PacketMessage Update(uint16_t main_type, uint16_t minor, std::string body) {
  std::reverse(body.begin(), body.end());
  PacketMessage m = MakeMessage(main_type, minor, body, 0, 30, 8);
  m.header.method = 1;
  m.header.timestamp = 47u * 17280000u;
  return m;
}

PacketMessage Post(uint16_t type, const std::string& title, uint32_t time) {
  PacketMessage m = MakeMessage(3, type, MailBody(title, "Poster", "Words of " + title), 0, 5, 4);
  m.header.timestamp = time;
  return m;
}

std::string Relative(std::string line, const std::string& root) {
  for (size_t at = line.find(root); at != std::string::npos; at = line.find(root)) {
    line.erase(at, root.size());
  }
  return line;
}

// Pieces appended to a file rather than written whole: a rerun may add one
// of them once more, which counts as the one repeat a cut may cost.
const std::vector<std::string> kAppended = {"@21\r\n", "+more"};

// What a board holds, as far as the packet's messages go.
struct BoardView {
  bool packet_left = false;
  std::multiset<std::tuple<uint16_t, std::string, std::string>> emails;  // user, title, text
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> posts;  // title, text
  std::multiset<std::pair<uint16_t, std::string>> notices;
  std::multiset<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t, std::string>> outbound;
  // Answers to sub requests: a request done again is answered from the list
  // as it stands then ("already a subscriber"), so only who got which kind
  // of answer is compared.
  std::multiset<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>> answers;
  std::vector<std::string> torn_packets;
  std::map<std::string, std::optional<std::string>> files;  // network directory
  int waiting_off = 0;  // waiting-mail counts against the records, summed
  int mail_count = 0, feedback_count = 0, post_count = 0;
  // E-mail records to the sysop and to the others.
  int to_sysop = 0, to_others = 0;
};

// The files of the network directory that the packet's updates and sub
// requests write.
const char* const kNetFiles[] = {"BBSLIST.A05", "BBSLIST.515", "BBSLIST.7", "BBSLIST.NET",
                                 "CONNECT.2",   "CONNECT.NET", "WEATHER.NET", "VARNNEWS.NET",
                                 "N100.NET",    "N101.NET"};

class PowerCutE2eTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(1, kUsers);
    WriteSubsTable({{"General", "GEN", 0, kGenMaximum, 2, 0}, {"Own files", "OWN", 0, 100, 1, 0}});
    PlatformMakeDirectory(board->text_dir + "OWN");
    WriteWholeFile(Data("SUBS.XTR"), "!0\r\n$NET1 100 1\r\n!1\r\n$NET1 101 1\r\n");
    WriteWholeFile(Net("N100.NET"), "5\r\n7\r\n9\r\n1\r\n");
    WriteWholeFile(Net("N101.NET"), "5\r\n1\r\n");
    WriteWholeFile(Net("BBSLIST.515"), "@20\r\n");
    WriteWholeFile(Net("VARNNEWS.NET"), "old news that is longer than the new");
    WriteWholeFile(Net("WEATHER.NET"), "cloudy");
    InstallProgram("handshake_decoder", Net("DE1"));
    // Fill GEN to its limit.
    std::vector<PacketMessage> old_posts;
    for (int i = 1; i <= kGenMaximum; ++i) {
      old_posts.push_back(Post(100, "Old post " + std::to_string(i), 800000000u + i));
    }
    WriteLocalNet(*board, BuildPacket(old_posts));
    ASSERT_EQ(RunMailsort(*board).status, 0);
    ASSERT_EQ(SubPosts("GEN").size(), static_cast<size_t>(kGenMaximum));
    for (const std::string& name : PlatformFindFiles(board->NetDir(0), "P1-2*")) {
      PlatformDelete(Net(name));
    }

    auto mail = [](uint16_t user, const std::string& title, uint16_t from_user) {
      return MakeMessage(2, 0, MailBody(title, "JOE", "Text of " + title), user, 40, from_user);
    };
    const std::vector<PacketMessage> messages = {
        mail(2, "For two", 11),
        mail(3, "For three", 12),
        mail(1, "For the sysop", 13),
        MakeMessage(15, 0, "Short note\0"s, 4, 40, 14),
        Post(100, "Post in GEN", 900000000u),
        mail(9, "For nobody", 15),
        Post(101, "Post in OWN", 900000000u),
        MakeMessage(16, 100, std::string(1, '\0'), 0, 12, 3),
        MakeMessage(17, 100, std::string(1, '\0'), 0, 7, 3),
        Update(11, 0x105, "~20\r\n@5 *555\r\n"),
        Update(11, 0x203, "@21\r\n"),
        Update(11, 7, "~3\r\n@70\r\n"),
        Update(12, 2, "~5\r\n@5 7\r\n"),
        Update(1, 9, "\1\0weather\0sunny"s),
        Update(1, 4, "news"),
        Update(1, 6, "+more"),
        mail(2, "Again for two", 16),
    };
    WriteLocalNet(*board, BuildPacket(messages));
    root_ = std::filesystem::canonical(board->root).string() + "/";
    std::string copy = root_;
    copy.pop_back();
    before_ = copy + ".before/";
    std::filesystem::remove_all(before_);
    std::filesystem::copy(root_, before_, std::filesystem::copy_options::recursive);
  }

  void TearDown() override {
    std::filesystem::remove_all(before_);
    DeliveryTest::TearDown();
  }

  std::string Net(const std::string& name) const { return board->NetDir(0) + name; }

  // The recorded run: mailsort in a forked copy of the test with the
  // recording door in place; its changes come back through a file.
  int RecordRun(std::vector<RecordedChange>* changes) {
    const std::string saved = before_.substr(0, before_.size() - 1) + ".changes";
    ChildOptions options;
    options.working_directory = board->root;
    options.unset_environment = {"VARN_NET", "VARN_NODE"};
    options.set_environment = {kInstance};
    options.output_path = saved + ".console";
    const int status = RunForked(
        [&] {
          SetProgramKind(ProgramKind::kMailsort);
          SetRetryDelayForTesting(0);
          StartupArgs args;
          args.config_path = board->config_path;
          testing_support::RecordingDoor recorder(&SystemDoor());
          int result = 0;
          {
            testing_support::DoorInUse in_use(&recorder);
            result = ::RunMailsort(args);
          }
          return testing_support::SaveChanges(recorder.changes(), saved) ? result : 99;
        },
        options);
    EXPECT_TRUE(testing_support::LoadChanges(saved, changes));
    PlatformDelete(saved);
    PlatformDelete(saved + ".console");
    return status;
  }

  // Puts the board back as it stood before the recorded run.
  void Restore() const {
    std::filesystem::remove_all(root_);
    std::filesystem::copy(before_, root_, std::filesystem::copy_options::recursive);
  }

  std::optional<std::string> Before(const std::string& path) const {
    if (path.compare(0, root_.size(), root_) != 0) return std::nullopt;
    const std::string copy = before_ + path.substr(root_.size());
    if (!std::filesystem::is_regular_file(copy)) return std::nullopt;
    return ReadWholeFile(copy);
  }

  std::string PostText(const std::string& area, const HeaderRecord& r) const {
    if (r.locator.storage_type == 1) {
      const std::string path = board->text_dir + area + "/" + Format("%x", r.locator.text_ref);
      return PathExists(path) ? ReadWholeFile(path) : "<no text file>";
    }
    return StoredText(r.locator, area);
  }

  BoardView View() const {
    BoardView view;
    view.packet_left = PathExists(LocalNetPath(*board));
    std::map<uint16_t, int> per_user;
    for (const HeaderRecord& r : EmailIndex()) {
      if (r.destination_user == 0) continue;
      view.emails.insert({r.destination_user, r.title, StoredText(r.locator)});
      ++per_user[r.destination_user];
      ++(r.destination_user == 1 ? view.to_sysop : view.to_others);
    }
    for (const char* area : {"GEN", "OWN"}) {
      for (const HeaderRecord& r : SubPosts(area)) {
        view.posts[area].emplace_back(r.title, PostText(area, r));
      }
    }
    const std::string smw = PathExists(Data("SMW.DAT")) ? ReadData("SMW.DAT") : "";
    for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
      // The sysop's notice of a sub request is written only when the list
      // changes, so a request done again leaves none.
      const std::string text(smw.c_str() + p);
      if (text.find("Added @") != std::string::npos ||
          text.find("Removed @") != std::string::npos) {
        continue;
      }
      view.notices.insert({GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + p + 83),
                           text});
    }
    for (const std::string& name : PlatformFindFiles(board->NetDir(0), "P1-2*")) {
      bool whole = false;
      for (const PacketMessage& m : ParsePacket(ReadWholeFile(Net(name)), &whole)) {
        // Returns and answers carry the time they were made.
        static const std::regex kTime("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
        if (m.header.main_type == 18 || m.header.main_type == 19) {
          view.answers.insert({m.header.main_type, m.header.minor_type, m.header.to_system,
                               m.header.to_user});
          continue;
        }
        view.outbound.insert({m.header.main_type, m.header.minor_type, m.header.to_system,
                              m.header.to_user, std::regex_replace(m.body, kTime, "hh:mm:ss")});
      }
      if (!whole) view.torn_packets.push_back(name);
    }
    for (const char* name : kNetFiles) {
      view.files[name] = PathExists(Net(name)) ? std::optional(ReadWholeFile(Net(name))) : std::nullopt;
    }
    for (uint16_t user = 1; user <= kUsers; ++user) {
      view.waiting_off += std::abs(UserRecord(user)[kWaitingMail] - per_user[user]);
    }
    view.mail_count = StatusFieldOnDisk(kStatusMailCount);
    view.feedback_count = StatusFieldOnDisk(kStatusFeedbackCount);
    view.post_count = StatusFieldOnDisk(kStatusPostCount);
    return view;
  }

  // Everything the board after a cut and a rerun lacks or holds twice,
  // against the board of the clean run.
  static std::vector<std::string> Differences(const BoardView& clean, const BoardView& now) {
    std::vector<std::string> problems;
    int repeats = 0;
    if (now.packet_left) problems.push_back("LOCAL.NET still there");
    // What the clean run holds and now is missing is lost; what now holds
    // more than once is repeated.
    auto compare = [&](const auto& want, const auto& have, const std::string& what,
                       auto describe) {
      for (auto it = want.begin(); it != want.end(); it = want.upper_bound(*it)) {
        const size_t wanted = want.count(*it), had = have.count(*it);
        if (had < wanted) problems.push_back(what + " lost: " + describe(*it));
        if (had > wanted) repeats += static_cast<int>(had - wanted);
      }
      for (auto it = have.begin(); it != have.end(); it = have.upper_bound(*it)) {
        if (want.count(*it) == 0) problems.push_back(what + " not of the clean run: " + describe(*it));
      }
    };
    compare(clean.emails, now.emails, "e-mail",
            [](const auto& e) { return std::get<1>(e) + " for #" + std::to_string(std::get<0>(e)); });
    compare(clean.notices, now.notices, "notice", [](const auto& n) { return n.second; });
    compare(clean.outbound, now.outbound, "outbound message", [](const auto& m) {
      return Format("type %u/%u to #%u @%u", std::get<0>(m), std::get<1>(m), std::get<3>(m),
                    std::get<2>(m));
    });
    compare(clean.answers, now.answers, "answer", [](const auto& m) {
      return Format("type %u/%u to #%u @%u", std::get<0>(m), std::get<1>(m), std::get<3>(m),
                    std::get<2>(m));
    });
    for (const std::string& name : now.torn_packets) {
      problems.push_back(name + " does not walk to its end");
    }
    for (const auto& [area, posts] : clean.posts) {
      const auto found = now.posts.find(area);
      const std::vector<std::pair<std::string, std::string>> have =
          found == now.posts.end() ? std::vector<std::pair<std::string, std::string>>{} : found->second;
      if (have != posts) {
        std::string titles;
        for (const auto& [title, text] : have) titles += " [" + title + "]";
        problems.push_back("posts of " + area + " are" + titles);
      }
    }
    for (const auto& [name, contents] : clean.files) {
      const std::optional<std::string>& have = now.files.at(name);
      if (have == contents) continue;
      bool one_more = false;
      for (const std::string& piece : kAppended) {
        const size_t at = contents ? contents->find(piece) : std::string::npos;
        if (at != std::string::npos && have &&
            *have == std::string(*contents).insert(at, piece)) {
          one_more = true;
        }
      }
      if (one_more) {
        ++repeats;
      } else {
        problems.push_back(name + " is " + (have ? "\"" + *have + "\"" : "missing") + ", not \"" +
                           contents.value_or("<none>") + "\"");
      }
    }
    if (repeats > 1) problems.push_back(std::to_string(repeats) + " messages done twice");
    // Counts against the records: each kind off by at most one, as a kill
    // between a record and its counts leaves them.
    const int status_off =
        std::abs(now.mail_count - clean.mail_count - (now.to_others - clean.to_others)) +
        std::abs(now.feedback_count - clean.feedback_count - (now.to_sysop - clean.to_sysop));
    if (now.waiting_off > 1) {
      problems.push_back(std::to_string(now.waiting_off) + " waiting-mail counts off the records");
    }
    if (status_off > 1) {
      problems.push_back(std::to_string(status_off) + " mail and feedback counts off the records");
    }
    if (std::abs(now.post_count - clean.post_count) > 1) {
      problems.push_back(Format("post count %d, not %d", now.post_count, clean.post_count));
    }
    return problems;
  }

  void RecordCleanRun();
  std::vector<PowerCut> Cuts(int random_cuts, const std::vector<int>& keep_shares) const;
  int Walk(const std::vector<PowerCut>& cuts);

  std::vector<RecordedChange> changes_;  // of the recorded run
  BoardView clean_;                      // the board the recorded run left
  std::string root_;    // the board, as the recorded paths name it
  std::string before_;  // a copy of the board before the recorded run
};

// Records the run and checks that the clean run did every message.
void PowerCutE2eTest::RecordCleanRun() {
  ASSERT_EQ(RecordRun(&changes_), 0);
  ASSERT_FALSE(changes_.empty());
  clean_ = View();
  ASSERT_EQ(Differences(clean_, clean_), std::vector<std::string>{});
  ASSERT_FALSE(clean_.packet_left);
  EXPECT_EQ(clean_.emails.size(), 4u) << board->LogText();
  EXPECT_EQ(clean_.posts.at("GEN").size(), static_cast<size_t>(kGenMaximum));
  EXPECT_EQ(clean_.posts.at("GEN").back().first, "Post in GEN");
  EXPECT_EQ(clean_.posts.at("OWN").size(), 1u);
  EXPECT_EQ(clean_.files.at("N100.NET"), "1\r\n5\r\n9\r\n12\r\n");
  EXPECT_EQ(clean_.files.at("BBSLIST.515"), "@20\r\n@21\r\n");
  EXPECT_EQ(clean_.files.at("VARNNEWS.NET"), "news+more");
  EXPECT_EQ(clean_.files.at("WEATHER.NET"), "sunny");
  EXPECT_TRUE(clean_.files.at("BBSLIST.A05").has_value());
  EXPECT_TRUE(clean_.files.at("CONNECT.2").has_value());
  EXPECT_TRUE(clean_.notices.count({4, "Short note"}));
  EXPECT_EQ(board->LogText().find("\r\n!"), std::string::npos) << board->LogText();
}

// The cut states of a walk: NETMAIL_POWER_CUT_ONLY alone when set, else
// every sync boundary and `random_cuts` cuts between, each with a seed of
// its own and a share kept from keep_shares.
std::vector<PowerCut> PowerCutE2eTest::Cuts(int random_cuts, const std::vector<int>& keep_shares) const {
  std::vector<PowerCut> cuts;
  if (const char* only = std::getenv("NETMAIL_POWER_CUT_ONLY"); only != nullptr && *only != '\0') {
    unsigned long long cut = 0, seed = 0;
    int keep = 0;
    if (std::sscanf(only, "%llu:%llu:%d", &cut, &seed, &keep) == 3) {
      cuts.push_back(PowerCut{static_cast<size_t>(cut), seed, keep});
    }
    return cuts;
  }
  std::mt19937_64 random(static_cast<uint64_t>(EnvNumber("NETMAIL_POWER_CUT_SEED", 2026)));
  auto draw = [&](size_t cut) {
    return PowerCut{cut, random(), keep_shares[random() % keep_shares.size()]};
  };
  for (size_t cut : testing_support::SyncBoundaries(changes_)) cuts.push_back(draw(cut));
  for (int i = 0; i < random_cuts; ++i) cuts.push_back(draw(1 + random() % changes_.size()));
  return cuts;
}

// Builds each cut's disk, runs mailsort on it and compares the board with
// the clean run's; returns the number of states with a problem, the first
// few shown whole with the line that replays them.
int PowerCutE2eTest::Walk(const std::vector<PowerCut>& cuts) {
  int failed = 0;
  for (const PowerCut& cut : cuts) {
    Restore();
    const DiskAfterCut disk =
        testing_support::DiskAt(changes_, cut, [&](const std::string& p) { return Before(p); });
    EXPECT_TRUE(testing_support::WriteDisk(disk));
    const ProgramResult rerun = RunMailsort(*board, {kInstance});
    std::vector<std::string> problems = Differences(clean_, View());
    if (rerun.status != 0) problems.push_back(Format("the rerun ended with %d", rerun.status));
    if (problems.empty()) continue;
    if (++failed > 3) continue;
    std::string lost;
    for (const std::string& line : disk.lost) lost += "\n    " + Relative(line, root_);
    std::string found;
    for (const std::string& line : problems) found += "\n    " + line;
    ADD_FAILURE() << Format("NETMAIL_POWER_CUT_ONLY=%zu:%llu:%d", cut.cut,
                            static_cast<unsigned long long>(cut.seed), cut.keep_percent)
                  << " (of " << changes_.size() << " changes)\n  after the rerun:" << found
                  << "\n  not durable and lost at the cut:" << lost << "\n"
                  << rerun.output;
  }
  std::printf("%zu changes, %zu cut states, %d with losses\n", changes_.size(), cuts.size(), failed);
  return failed;
}

// A cut that keeps every write is a kill at that point: the rerun must
// finish the work with nothing lost. This also proves the walk itself: the
// recorded run, the rebuilt disk and the checks agree with a kill.
TEST_F(PowerCutE2eTest, ACutThatKeepsEveryWriteLosesNothing) {
  RecordCleanRun();
  if (HasFailure()) return;
  EXPECT_EQ(Walk(Cuts(EnvNumber("NETMAIL_POWER_CUT_STATES", 30), {100})), 0);
}

// Every cut state, strict: no loss at all, at most one repeat. mailsort
// does not yet make its writes durable before it acknowledges them, so this
// finds losses today; it is disabled until the syncs are in.
TEST_F(PowerCutE2eTest, DISABLED_NoCutLosesAMessage) {
  RecordCleanRun();
  if (HasFailure()) return;
  EXPECT_EQ(Walk(Cuts(EnvNumber("NETMAIL_POWER_CUT_STATES", 40), {0, 25, 50, 75, 100})), 0);
}

}  // namespace
}  // namespace mailsort_e2e
