/*
 * Test fixture that builds a board in a temporary installation, runs mailsort's start-up against
 * it in this process, and decodes what delivery leaves in EMAIL.DAT, USER.LST, STATUS.DAT, sub
 * index files, text block files and spool packets. MakeBoard and WriteSubsTable change files and
 * then call Start, so the process state matches the files. TearDown resets the process-wide state
 * that start-up and delivery set. PrepareConcurrentBoard fixes the starting counters,
 * ConcurrentMail builds each instance's messages and records the expected outcome, and
 * CheckConcurrentDelivery compares the board with that outcome.
 */
#include "mailsort/testing/delivery_fixture.h"

#include "mailsort/records/text_store.h"

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/outbound.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/records/block_file.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/sub_cache_state.h"
#include "mailsort/records/sub_index.h"
#include "mailsort/records/user_directory.h"

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

void DeliveryTest::TearDown() {
  // The lock delay, held-back messages, open files, name index, log and sub index all outlive a
  // test in this process, so each is reset here.
  SetLockBatchMilliseconds(0);
  ResetMessagesLeftForNextRun();
  CloseBoardFiles();
  ReleaseNameIndex();
  LogClose();
  SubIndexCacheState() = SubCacheState::kCurrent;
  ResetSubIndex();
}

void DeliveryTest::MakeBoard(int network_count, int user_count, uint16_t record_length,
                             uint16_t notice_setting) {
  ResetMessagesLeftForNextRun();
  // The previous board's files and log are closed before the unique_ptr replaces the board.
  LogClose();
  CloseBoardFiles();
  ReleaseNameIndex();
  board = std::make_unique<testing_support::Installation>(network_count, user_count, 2);
  // CONFIG.DAT and USER.LST are rewritten only when either setting is non-zero, and both config
  // offsets are written whenever that happens.
  if (record_length != 0 || notice_setting != 0) {
    if (record_length != 0) board->user_record_length = record_length;
    PutU16(board->config.image.data() + 5313, record_length);
    PutU16(board->config.image.data() + 5621, notice_setting);
    board->WriteConfig();
    board->WriteUsers(user_count + 1);
  }
  Start();
}

void DeliveryTest::Start() {
  SetProgramKind(ProgramKind::kMailsort);
  SetRetryDelayForTesting(1);
  ResetSubIndex();
  StartupArgs args;
  args.config_path = board->config_path;
  ASSERT_EQ(MailsortStartup(args, MailsortStartupHooks{}, &CurrentRun(), &CurrentMailsort()), kContinue);
  // This is set after start-up returns, so it overrides whatever start-up chose.
  CurrentMailsort().multi_instance = false;
}

std::string DeliveryTest::ReadData(const std::string& name) const {
  return ReadWholeFile(Data(name));
}

std::vector<HeaderRecord> DeliveryTest::EmailIndex() const {
  const std::string bytes = ReadData("EMAIL.DAT");
  std::vector<HeaderRecord> out;
  // Only whole records are decoded; a trailing partial record is ignored.
  for (size_t p = 0; p + kHeaderRecordSize <= bytes.size(); p += kHeaderRecordSize) {
    out.push_back(DecodeHeaderRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + p, false));
  }
  return out;
}

std::string DeliveryTest::ChainBytes(const TextLocator& locator, const std::string& area) const {
  const std::string file = ReadWholeFile(board->text_dir + area + ".DAT");
  // text_ref holds section * kBlocksPerSection + first block. The section's table of two-byte
  // next-block numbers starts at section * kSectionSize.
  const uint32_t section = locator.text_ref / kBlocksPerSection;
  uint32_t block = locator.text_ref % kBlocksPerSection;
  std::string out;
  const size_t table = static_cast<size_t>(section) * kSectionSize;
  // The chain ends at block 0 or kLastBlock. The 2048-step guard stops a looping table, and a
  // block lying past the file's end also ends the walk.
  for (int guard = 0; block != 0 && block != kLastBlock && guard < 2048; ++guard) {
    const size_t offset = static_cast<size_t>(BlockOffset(section, block));
    if (offset + kBlockSize > file.size()) break;
    out += file.substr(offset, kBlockSize);
    block = GetU16(reinterpret_cast<const uint8_t*>(file.data()) + table + 2 * block);
  }
  return out;
}

std::string DeliveryTest::StoredText(const TextLocator& locator, const std::string& area) const {
  return ReadStoredText(locator, area);
}

std::vector<uint8_t> DeliveryTest::UserRecord(uint16_t user) const {
  const std::string bytes = ReadData("USER.LST");
  const size_t length = board->user_record_length;
  const size_t start = static_cast<size_t>(user) * length;
  // A user whose record would run past the file's end gives an empty vector.
  if (start + length > bytes.size()) return {};
  return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + length);
}

void DeliveryTest::SetUserByte(uint16_t user, size_t offset, uint8_t value) const {
  // The whole file is read, patched and rewritten, so the change is on disk at once.
  std::string bytes = ReadData("USER.LST");
  bytes[static_cast<size_t>(user) * board->user_record_length + offset] =
      static_cast<char>(value);
  WriteWholeFile(Data("USER.LST"), bytes);
}

uint16_t DeliveryTest::StatusFieldOnDisk(U16Field field) const {
  const std::string bytes = ReadData("STATUS.DAT");
  return Get(reinterpret_cast<const uint8_t*>(bytes.data()), field);
}

std::vector<testing_support::PacketMessage> DeliveryTest::Spool(int index) const {
  // The packet name depends on the run's instance, so only this run's spool is read.
  return testing_support::ParsePacket(
      ReadWholeFile(SpoolPacketName(board->NetDir(index), CurrentRun().instance)));
}

void DeliveryTest::PrepareConcurrentBoard(int networks, int users) {
  MakeBoard(networks, users);
  // CheckConcurrentDelivery adds to these starting counts.
  Put(board->status.data(), kStatusMailCount, 1000);
  Put(board->status.data(), kStatusFeedbackCount, 50);
  board->WriteStatus();
}

std::vector<testing_support::PacketMessage> DeliveryTest::ConcurrentMail(
    int instance, int count, int users, ConcurrentExpectation* expect) const {
  std::vector<testing_support::PacketMessage> messages;
  for (int n = 0; n < count; ++n) {
    // Users are spread in steps of 7, offset by the instance. With 5 users and instance 1, n = 0
    // goes to user 2 and n = 1 goes to user 4.
    const uint16_t user = static_cast<uint16_t>(1 + (n * 7 + instance) % users);
    const std::string title = "I" + std::to_string(instance) + "-" + std::to_string(n);
    // Each text is 3 bytes longer than the one before, and the title at its end makes every text
    // distinct.
    const std::string text = std::string(1700 + 3 * n, static_cast<char>('a' + n % 26)) + title;
    messages.push_back(testing_support::MakeMessage(2, 0, MailBody(title, "S", text), user, 40,
                                                    static_cast<uint16_t>(100 * instance + n)));
    // The expected stored text starts at the sender line: the title and its NUL are not part of
    // it, and a Ctrl-Z ends it.
    expect->text[title] = "S\r\nSat Jul 01 08:56:43 1995\r\n" + text + "\x1A";
    ++expect->per_user[user];
    ++expect->total;
    // Mail to user 1 counts as sysop mail in the counter checks.
    if (user == 1) ++expect->to_sysop;
  }
  return messages;
}

void DeliveryTest::CheckConcurrentDelivery(const ConcurrentExpectation& expect) const {
  const std::vector<HeaderRecord> index = EmailIndex();
  ASSERT_EQ(index.size(), static_cast<size_t>(expect.total));
  std::map<std::string, int> seen;
  for (const HeaderRecord& r : index) {
    ++seen[r.title];
    const auto wanted = expect.text.find(r.title);
    ASSERT_NE(wanted, expect.text.end()) << r.title;
    EXPECT_EQ(StoredText(r.locator), wanted->second) << r.title;
  }
  // Together with the size check above, equal map sizes mean no title was stored twice.
  EXPECT_EQ(seen.size(), expect.text.size()) << "every e-mail has exactly one record";
  for (const auto& [user, count] : expect.per_user) {
    // Byte 423 of each user record must equal the number of e-mails sent to that user.
    EXPECT_EQ(UserRecord(user)[423], count) << "user " << user;
  }
  // Non-sysop mail raises the mail count, and sysop mail raises the feedback count.
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), 1000 + expect.total - expect.to_sysop);
  EXPECT_EQ(StatusFieldOnDisk(kStatusFeedbackCount), 50 + expect.to_sysop);
}

std::string MailBody(const std::string& title, const std::string& sender,
                     const std::string& text) {
  // The date line is the same fixed text that ConcurrentMail expects in stored text.
  return title + std::string(1, '\0') + sender + "\r\n" + "Sat Jul 01 08:56:43 1995\r\n" + text;
}

void DeliveryTest::WriteSubsTable(const std::vector<SubSpec>& subs) {
  std::string bytes;
  for (const SubSpec& sub : subs) {
    // The record is zero-filled, so names and areas shorter than their fields end in NUL. Longer
    // ones are cut to 40 and 11 bytes.
    uint8_t r[kSubBoardRecordSize] = {};
    sub.name.copy(reinterpret_cast<char*>(r), 40);
    r[40] = sub.network_byte;
    sub.area.copy(reinterpret_cast<char*>(r) + 41, 11);
    r[53] = sub.flags;
    r[54] = sub.more_flags;
    PutU16(r + 55, sub.max_posts);
    r[59] = sub.storage;
    PutU16(r + 61, sub.type);
    bytes.append(reinterpret_cast<const char*>(r), kSubBoardRecordSize);
  }
  WriteWholeFile(board->data_dir + "SUBS.DAT", bytes);
  // Start runs again so the sub tables are rebuilt from the new file.
  Start();
}

uint16_t DeliveryTest::SubPostTotal(const std::string& area) const {
  const std::string bytes = ReadData(area + ".SUB");
  // A file shorter than one header record counts as having no posts. Otherwise the total is read
  // at byte 85 of record 0.
  if (bytes.size() < kHeaderRecordSize) return 0;
  return GetU16(reinterpret_cast<const uint8_t*>(bytes.data()) + 85);
}

std::vector<HeaderRecord> DeliveryTest::SubPosts(const std::string& area) const {
  const std::string bytes = ReadData(area + ".SUB");
  std::vector<HeaderRecord> out;
  const uint16_t total = SubPostTotal(area);
  // Records 1 through total are read, stopping early if the file ends first.
  for (uint32_t n = 1; n <= total && (n + 1) * kHeaderRecordSize <= bytes.size(); ++n) {
    out.push_back(DecodeHeaderRecord(
        reinterpret_cast<const uint8_t*>(bytes.data()) + n * kHeaderRecordSize, true));
  }
  return out;
}

bool DeliveryTest::TextBlockInUse(const TextLocator& locator, const std::string& area) const {
  const std::string file = ReadWholeFile(board->text_dir + area + ".DAT");
  const size_t at = static_cast<size_t>(locator.text_ref / kBlocksPerSection) * kSectionSize +
                    2 * (locator.text_ref % kBlocksPerSection);
  // A block number of 0 within the section, or a table entry beyond the file's end, reports the
  // block as not in use.
  if (locator.text_ref % kBlocksPerSection == 0 || at + 2 > file.size()) return false;
  return GetU16(reinterpret_cast<const uint8_t*>(file.data()) + at) != 0;
}
