#include "mailsort/delivery/email_delivery.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/delivery/gateway_address.h"
#include "mailsort/delivery/header_record.h"
#include "mailsort/delivery/mail_forwarding.h"
#include "mailsort/delivery/return_mail.h"
#include "mailsort/delivery/status_record.h"
#include "mailsort/delivery/text_store.h"
#include "mailsort/delivery/user_directory.h"
#include "mailsort/core/refusal_log.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kMaxTitle = 80;
constexpr size_t kMaxName = 200;

bool OnKillList(const NetMessageHeader& header) {
  for (const KillEntry& entry : CurrentMailsort().kill_list) {
    if (entry.user == header.from_user && entry.system == header.from_system) return true;
  }
  return false;
}

// Reads the record at index of an open file into bytes; false on a short read.
bool ReadRecordAt(int handle, uint32_t index, size_t size, uint8_t* bytes) {
  return PlatformReadAt(handle, static_cast<int64_t>(index) * size, bytes, size) ==
         static_cast<int64_t>(size);
}

// Opens the index file (creating it), finds the slot after the last record
// in use and writes record there. The destination system and user of a
// record lie at dest_offset. Returns false when the file cannot be opened.
bool AppendToIndex(const std::string& path, const uint8_t* record, size_t size,
                   size_t dest_offset) {
  const int handle = ShareOpen(path, ShareExtra::kCreate);
  if (handle < 1) return false;
  const int64_t length = PlatformLength(handle);
  const uint32_t count = length > 0 ? static_cast<uint32_t>(length / size) : 0;
  std::vector<uint8_t> bytes(size);
  const uint32_t slot = SlotAfterLastInUse(count, [&](uint32_t i) {
    if (!ReadRecordAt(handle, i, size, bytes.data())) return false;
    return GetU16(&bytes[dest_offset]) != 0 || GetU16(&bytes[dest_offset + 2]) != 0;
  });
  PlatformWriteAt(handle, static_cast<int64_t>(slot) * size, record, size);
  CloseFile(handle);
  return true;
}

std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// DeliverMail with the name to show in a refusal line of a message that
// still says main type 7.
void DeliverMailNamed(uint16_t user, const NetMessageHeader& header, std::string* body,
                      const std::string& refusal_name) {
  if (OnKillList(header)) {
    ErrorLine(header, kKilled);
    return;
  }
  ReadUser(user);
  CloseUsers();
  if (UserMissing() || (UserDeleted() && user != 1)) {
    ReturnMail(header, *body);
    ErrorLine(header, kUnknownRecipient, refusal_name);
    return;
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
    record.flags |= 0x02;
  }
  if (run.networks.size() > 1) {
    record.network_index = static_cast<uint8_t>(run.network_index);
    record.flags |= 0x04;
  }
  record.from_system = header.from_system;
  record.from_user = header.from_user;
  record.destination_system = 0;
  record.destination_user = user;
  record.timestamp = header.timestamp;
  record.locator.storage_type = 2;
  StoreText(reinterpret_cast<const uint8_t*>(b.data()) + text_start, text_length,
            &record.locator, "EMAIL");

  const HeaderBytes bytes = EncodeHeaderRecord(record);
  if (!AppendToIndex(EmailIndexName(run.data_directory), bytes.data(), kHeaderRecordSize, 87)) {
    return;
  }
  ReadUser(user);
  if (UserMissing()) {
    CloseUsers();
  } else {
    AddWaitingMail();
    WriteUser(user);
  }
  CountInStatus(user == 1 ? kStatusFeedbackCount : kStatusMailCount);
}

}  // namespace

void DeliverMail(uint16_t user, const NetMessageHeader& header, std::string* body) {
  DeliverMailNamed(user, header, body, "");
}

void DeliverMailByName(const NetMessageHeader& original, std::string* body) {
  NetMessageHeader header = original;
  const size_t span = std::min(body->size(), kMaxName);
  const size_t nul = body->find('\0');
  if (nul == std::string::npos || nul >= span) return;
  const std::string name = body->substr(0, nul);
  std::string text = body->substr(nul + 1);
  const std::string upper = UpperCased(name);

  uint16_t user = FindUserByName(upper);
  if (user == 0 && upper.find('@') == std::string::npos && !upper.empty() && upper[0] == '#') {
    user = static_cast<uint16_t>(ReadDecimal(upper.c_str() + 1));
  }
  if (user != 0) {
    header.main_type = 2;
    // The header of mail by name carries no user number; the resolved one
    // goes in so that a refusal line or a return names the real recipient
    // rather than #0.
    header.to_user = user;
    DeliverMailNamed(user, header, &text, upper);
    return;
  }
  const GatewayAddress address = ParseGatewayAddress(name);
  if (address.ok) {
    header.to_user = address.user;
    header.to_system = address.system;
    header.length = header.length >= nul + 1 ? header.length - static_cast<uint32_t>(nul + 1) : 0;
    header.main_type = address.name.empty() ? 2 : 7;
    ForwardToNetwork(header, text, address.network, address.name, nullptr,
                     CurrentRun().network_index);
    return;
  }
  // A name that begins with a number (leading zeros included) other than 0
  // is taken as that user's number.
  if (!upper.empty() && upper[0] >= '0' && upper[0] <= '9') {
    user = static_cast<uint16_t>(ReadDecimal(upper.c_str()));
    if (user != 0) {
      header.to_user = user;
      DeliverMailNamed(user, header, &text, upper);
      return;
    }
  }
  ReturnMail(header, text, upper);
  ErrorLine(header, kUnknownRecipient, upper);
}

void LeaveNotice(uint16_t user, uint16_t system, const std::string& text) {
  if (system != 0 || user == 0 || user == 0xFFFF) return;
  ReadUser(user);
  if (UserMissing() || UserDeleted()) {
    CloseUsers();
    return;
  }
  const int flags_offset = NoticeFlagsOffset();
  if (flags_offset >= 0) {
    uint8_t* flags = CurrentMailsort().user_buffer.data() + flags_offset;
    PutU16(flags, GetU16(flags) | kNoticeWaitingFlag);
    WriteUser(user);
  } else {
    CloseUsers();
  }
  uint8_t record[kNoticeRecordSize] = {};
  const size_t length = std::min<size_t>(text.find('\0') == std::string::npos
                                             ? text.size()
                                             : text.find('\0'),
                                         80);
  std::memcpy(record, text.data(), length);
  PutU16(record + 81, system);
  PutU16(record + 83, user);
  AppendToIndex(NoticeFileName(CurrentRun().data_directory), record, kNoticeRecordSize, 81);
}
