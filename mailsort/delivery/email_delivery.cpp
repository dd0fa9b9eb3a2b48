#include "mailsort/delivery/email_delivery.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/records/block_file.h"
#include "mailsort/delivery/gateway_address.h"
#include "common/header_record.h"
#include "mailsort/delivery/mail_forwarding.h"
#include "mailsort/delivery/return_mail.h"
#include "mailsort/records/index_file.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/text_store.h"
#include "mailsort/records/user_directory.h"
#include "mailsort/core/message_outcome.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kMaxTitle = kTitleFieldSize - 1;
constexpr size_t kMaxName = 200;
constexpr char kEmailArea[] = "EMAIL";

bool OnKillList(const NetMessageHeader& header) {
  for (const KillEntry& entry : CurrentMailsort().kill_list) {
    if (entry.user == header.from_user && entry.system == header.from_system) return true;
  }
  return false;
}

IndexFile g_email_index;

// Adds delta to the waiting-mail count of user. False when the record could
// not be read or written back.
bool CountWaitingMail(uint16_t user, int delta) {
  if (ReadUser(user) != UserRead::kRead) {
    CloseUsers();
    return false;
  }
  AddWaitingMail(delta);
  return WriteUser(user);
}

// Takes back the counts of a mail that is not delivered after all: the
// waiting-mail count of user and, when one is given, the status counter.
// A count that cannot be taken back is noted.
void TakeBackCounts(const NetMessageHeader& arrived, uint16_t user,
                    std::optional<U16Field> counter) {
  if (!CountWaitingMail(user, -1)) {
    FailedAfterStoring(arrived, Format("waiting mail of user #%u counted for mail left in "
                                       "LOCAL.NET", user));
  }
  if (counter && !CountInStatus(*counter, -1)) {
    FailedAfterStoring(arrived, "counted in the status record for mail left in LOCAL.NET");
  }
}

// The cause of a return or a forwarded message that could not be appended
// to the spool packet of network index (default: the one being processed).
std::string SpoolNotWritten(int network = -1) {
  const RunValues& run = CurrentRun();
  const std::string& directory =
      network < 0 ? run.network_directory : run.networks[network].net_directory;
  return SpoolPacketName(directory, run.instance) + " cannot be written";
}

std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// DeliverMail with the name to show in a refusal line of a message that
// still says main type 7. arrived is the header as the message came (mail
// by name changes its type and user): the "!" lines name the message by it.
DispatchResult DeliverMailNamed(uint16_t user, const NetMessageHeader& header,
                                const NetMessageHeader& arrived, std::string* body,
                                const std::string& refusal_name) {
  if (OnKillList(header)) {
    ErrorLine(header, kKilled);
    return DispatchResult::kRefused;
  }
  // The user's record is read and, for a user who can have the mail, the
  // waiting-mail count raised in the same use of USER.LST: the file is
  // locked once for both. Each later step that fails takes back what went
  // before it (the counts, the text), so that the message is left for the
  // next run without a trace. No index record may point at a text that is
  // not there, so the index record is written last: a record that may have
  // stayed in part keeps its text (at worst orphaned).
  const UserRead read = ReadUser(user);
  // Only a user file that is missing or ends before the record says that
  // the user does not exist; one that cannot be read now says nothing.
  if (read == UserRead::kUnreadable) {
    CloseUsers();
    return NotNow(arrived, UsersPath() + " cannot be read");
  }
  if (read == UserRead::kMissing || (UserDeleted() && user != 1)) {
    CloseUsers();
    if (!ReturnMail(header, *body)) return NotNow(arrived, SpoolNotWritten());
    ErrorLine(header, kUnknownRecipient, refusal_name);
    return DispatchResult::kRefused;
  }
  AddWaitingMail(1);
  if (!WriteUser(user)) {
    return NotNow(arrived, Format("waiting mail of user #%u not counted in %s", user,
                                  UsersPath().c_str()));
  }
  if (!body->empty() && body->back() != kCtrlZ) body->push_back(kCtrlZ);

  // The title ends at NUL or CR; the text starts after that byte (and an LF
  // after a CR). A title cut at 80 characters loses the byte after it.
  const std::string& b = *body;
  size_t title_length = 0;
  while (title_length < kMaxTitle && title_length < b.size() && b[title_length] != '\0' &&
         b[title_length] != '\r') {
    ++title_length;
  }
  size_t text_start = title_length + 1;
  if (title_length < b.size() && b[title_length] == '\r' && text_start < b.size() &&
      b[text_start] == '\n') {
    ++text_start;
  }
  if (text_start > b.size()) text_start = b.size();
  const uint32_t text_length = static_cast<uint32_t>(b.size() - text_start);

  const RunValues& run = CurrentRun();
  HeaderRecord record;
  record.title = b.substr(0, title_length);
  if (header.method != 0) {
    record.method = header.method;
    record.flags |= kEmailFlagMethod;
  }
  if (run.networks.size() > 1) {
    record.network_index = static_cast<uint8_t>(run.network_index);
    record.flags |= kEmailFlagNetworkIndex;
  }
  record.from_system = header.from_system;
  record.from_user = header.from_user;
  record.destination_system = 0;
  record.destination_user = user;
  record.timestamp = header.timestamp;
  record.locator.storage_type = kStoreBlockFile;
  if (!StoreText(reinterpret_cast<const uint8_t*>(b.data()) + text_start, text_length,
                 &record.locator, kEmailArea)) {
    TakeBackCounts(arrived, user, std::nullopt);
    return NotNow(arrived, "text not stored in " + BlockFilePath(kEmailArea));
  }
  const U16Field counter = user == 1 ? kStatusFeedbackCount : kStatusMailCount;
  if (!CountInStatus(counter)) {
    TakeBackCounts(arrived, user, std::nullopt);
    DeleteText(record.locator, kEmailArea);
    return NotNow(arrived, "mail not counted in " + StatusRecordName(run.data_directory));
  }
  static KeptName kept_index_path;
  const std::string& index_path = NameIn(&kept_index_path, run.data_directory, EmailIndexName);
  const HeaderBytes bytes = EncodeHeaderRecord(record);
  const IndexWrite written = AppendToIndex(&g_email_index, index_path, bytes.data(),
                                         kHeaderRecordSize, kHeaderDestinationSystem.offset);
  if (written != IndexWrite::kWritten) {
    TakeBackCounts(arrived, user, counter);
    if (written == IndexWrite::kNotWritten) DeleteText(record.locator, kEmailArea);
    return NotNow(arrived, index_path + " cannot be written");
  }
  NoteOutcome({MessageOutcome::kDeliver, 0, Format("to #%u", user)});
  ++CurrentRun().message_counts.emails_delivered;
  return DispatchResult::kDone;
}

}  // namespace

DispatchResult DeliverMail(uint16_t user, const NetMessageHeader& header, std::string* body) {
  return DeliverMailNamed(user, header, header, body, "");
}

DispatchResult DeliverMailByName(const NetMessageHeader& original, std::string* body) {
  NetMessageHeader header = original;
  const size_t span = std::min(body->size(), kMaxName);
  const size_t nul = body->find('\0');
  if (nul == std::string::npos || nul >= span) return DispatchResult::kDone;
  const std::string name = body->substr(0, nul);
  std::string text = body->substr(nul + 1);
  const std::string upper = UpperCased(name);

  uint16_t user = FindUserByName(upper);
  if (user == 0 && upper.find('@') == std::string::npos && !upper.empty() && upper[0] == '#') {
    user = static_cast<uint16_t>(ReadDecimal(upper.c_str() + 1));
  }
  if (user != 0) {
    header.main_type = kMainEmail;
    // The header of mail by name carries no user number; the resolved one
    // goes in so that a refusal line or a return names the real recipient
    // rather than #0.
    header.to_user = user;
    return DeliverMailNamed(user, header, original, &text, upper);
  }
  const GatewayAddress address = ParseGatewayAddress(name);
  if (address.ok) {
    header.to_user = address.user;
    header.to_system = address.system;
    header.length = header.length >= nul + 1 ? header.length - static_cast<uint32_t>(nul + 1) : 0;
    header.main_type = address.name.empty() ? kMainEmail : kMainEmailByName;
    if (!ForwardToNetwork(header, text, address.network, address.name, nullptr,
                          CurrentRun().network_index)) {
      return NotNow(original, SpoolNotWritten(address.network));
    }
    return DispatchResult::kDone;
  }
  // A name that begins with a number (leading zeros included) other than 0
  // is taken as that user's number.
  if (!upper.empty() && upper[0] >= '0' && upper[0] <= '9') {
    user = static_cast<uint16_t>(ReadDecimal(upper.c_str()));
    if (user != 0) {
      header.to_user = user;
      return DeliverMailNamed(user, header, original, &text, upper);
    }
  }
  // The return names the recipient as addressed, an empty name included.
  if (!ReturnMail(header, text, upper)) return NotNow(original, SpoolNotWritten());
  ErrorLine(header, kUnknownRecipient, upper);
  return DispatchResult::kRefused;
}

void CloseBoardFiles() {
  CloseUsersForGood();
  CloseBlockFiles();
  CloseKeptFile(&g_email_index.kept);
  CloseNoticeFile();
}

DispatchResult LeaveNotice(uint16_t user, uint16_t system, const std::string& text,
                           const NetMessageHeader& header) {
  const std::string failure = WriteNotice(user, system, text);
  if (!failure.empty()) return NotNow(header, failure);
  NoteOutcome({MessageOutcome::kNotice, 0, Format("to #%u", user)});
  return DispatchResult::kDone;
}
