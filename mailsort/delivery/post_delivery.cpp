/*
 * Handles posts for the board's subs in three steps. First a duplicate check runs over the most
 * recent index records of the sub. Then the post is stored: the text goes into the sub's area, the
 * post is counted in the status record, and an index record is appended. Last, the post is passed
 * on to hosts, subscribers and other networks. Each step works on the sub chosen by SelectSub,
 * between OpenSubIndex and CloseSubIndex. Status changes are made between LockStatus and
 * UnlockStatus. When storing fails partway, the count and the text are taken back so that the post
 * can come again on the next run.
 */
#include "mailsort/delivery/post_delivery.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/byte_order.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/number_list.h"
#include "common/header_record.h"
#include "mailsort/delivery/mail_forwarding.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/sub_index.h"
#include "mailsort/records/text_store.h"
#include "mailsort/core/message_outcome.h"

namespace {

constexpr char kCtrlZ = 0x1A;
// The longest title kept; TitleLength never counts past it.
constexpr size_t kMaxTitle = kTitleFieldSize - 1;

// More than one network in this run. Records then carry a network index, and the room left for the
// title can change.
bool SeveralNetworks() { return CurrentRun().networks.size() > 1; }

// The title's length in the body: up to a NUL, at most 80, within the body.
size_t TitleLength(const std::string& body) {
  size_t n = 0;
  while (n < kMaxTitle && n < body.size() && body[n] != '\0') ++n;
  return n;
}

// The title as the index record keeps it.
std::string StoredTitle(const std::string& body) {
  // The title is clipped to the room TitleRoom gives. The comparison in IsDuplicatePost is then
  // made with the title a stored record decodes to.
  return body.substr(0, std::min(TitleLength(body), TitleRoom(false, SeveralNetworks())));
}

// True when the sub's entries name more than one network. Several entries
// on one network (two sub types there) are still one network.
bool CarriedOnSeveralNetworks(uint32_t sub) {
  // With 0 or 1 entries the loop does not run and the answer is false.
  uint16_t count = 0;
  const NetSubEntry* entries = SubEntries(sub, &count);
  for (uint16_t i = 1; i < count; ++i) {
    if (entries[i].network != entries[0].network) return true;
  }
  return false;
}

// The first post of the selected sub whose status lacks 0x04; post 1 when
// every post has it (or a header cannot be read).
uint32_t PostToMakeRoom() {
  // Scans from post 1 and returns the first post without kPostStatusKept. An unreadable header
  // stops the scan, and post 1 is then the answer.
  const uint32_t total = SelectedPostTotal();
  for (uint32_t n = 1; n <= total; ++n) {
    const uint8_t* header = GetPostHeader(n);
    if (header == nullptr) break;
    if ((Get(header, kHeaderFlags) & kPostStatusKept) == 0) return n;
  }
  return 1;
}

}  // namespace

bool IsDuplicatePost(int sub, const NetMessageHeader& header, const std::string& body) {
  // A negative sub is never a duplicate, and neither is a sub that cannot be selected; such a post
  // goes on to the next steps.
  if (sub < 0) return false;
  if (!SelectSub(sub, false)) return false;
  OpenSubIndex(false);
  std::optional<std::string> title;  // decoded at the first matching record
  const uint32_t total = SelectedPostTotal();
  // Only the last kHeaderWindow posts are checked. When total is at most kHeaderWindow - 1 the
  // scan starts at post 1.
  const uint32_t first = total > kHeaderWindow - 1 ? total - (kHeaderWindow - 1) : 1;
  for (uint32_t n = first; n <= total; ++n) {
    const uint8_t* r = GetPostHeader(n);
    // An unreadable record is skipped and the scan goes on, unlike in PostToMakeRoom.
    if (r == nullptr) continue;
    // Timestamp and sender straight from the record's bytes; the title is
    // decoded only for a record that matches them.
    if (Get(r, kHeaderTimestamp) != header.timestamp ||
        Get(r, kHeaderFromSystem) != header.from_system ||
        Get(r, kHeaderFromUser) != header.from_user) {
      continue;
    }
    if (!title) title = StoredTitle(body);
    // true decodes with the sub layout, the layout StorePost writes.
    if (DecodeHeaderRecord(r, true).title == *title) {
      // The index is closed on both returns, so each call leaves no sub index open.
      CloseSubIndex();
      return true;
    }
  }
  CloseSubIndex();
  return false;
}

DispatchResult StorePost(const NetMessageHeader& header, std::string body, int sub,
                         const NetSubEntry& arrival) {
  // An empty body stays empty; any other body ends in exactly one added Ctrl-Z when it did not
  // already end in one.
  if (!body.empty() && body.back() != kCtrlZ) body.push_back(kCtrlZ);
  const RunValues& run = CurrentRun();
  const uint32_t s = static_cast<uint32_t>(sub);

  HeaderRecord record;
  record.sub_layout = true;
  // kPostStatusArrived needs all three conditions: the sub has kSubNoResend, the run has network
  // type 0, and either the arrival entry is hosted here or the sub spans several networks.
  if ((SubFlags(s) & kSubNoResend) != 0 && run.network_type == 0 &&
      (arrival.host == 0 || CarriedOnSeveralNetworks(s))) {
    record.flags |= kPostStatusArrived;
  }
  if (SeveralNetworks()) {
    record.flags |= kPostStatusNetworkIndex;
    record.network_index = static_cast<uint8_t>(run.network_index);
  }
  const size_t title_length = TitleLength(body);
  record.title = body.substr(0, title_length);
  // The text starts after the title's NUL. For a body that is nothing but the title, min keeps the
  // start at body.size(), and the text is then empty.
  const size_t text_start = std::min(title_length + 1, body.size());
  record.from_system = header.from_system;
  record.from_user = header.from_user;
  record.timestamp = header.timestamp;
  record.locator.storage_type = SubStorageType(s);

  // The index is opened for writing before any text is stored. When it cannot be opened, nothing
  // has been stored or counted yet.
  if (!SelectSub(sub, false) || !OpenSubIndex(true)) {
    return NotNow(header, Format("the index of sub %u cannot be opened", s));
  }
  const std::string area = SubAreaName(s);
  // StoreText fills in record.locator, which the index record and any later DeleteText use.
  const bool stored =
      StoreText(reinterpret_cast<const uint8_t*>(body.data()) + text_start,
                static_cast<uint32_t>(body.size() - text_start), &record.locator, area);
  // Storage types 3 to 254 store nothing in any run; the record goes in as
  // it would with a text.
  const bool illegal_type = record.locator.storage_type > kStoreBlockFile &&
                            record.locator.storage_type < kStoreFullPath;
  // A failed store with an illegal type is not treated as a failure: the record is written without
  // text.
  if (!stored && !illegal_type) {
    CloseSubIndex();
    return NotNow(header, Format("the text for sub %u cannot be stored", s));
  }

  // The serial and the post count are changed under one lock, so another instance cannot take the
  // same serial.
  LockStatus();
  record.serial = StatusU32(kStatusMessageSerial);
  SetStatusU32(kStatusMessageSerial, record.serial + 1);
  SetStatusU16(kStatusPostCount, static_cast<uint16_t>(StatusU16(kStatusPostCount) + 1));
  const bool counted = UnlockStatus();

  // Until the index names the post it is not stored: a step that fails
  // takes back the count and the text, and the post waits for the next run.
  std::string failure;
  if (!counted) {
    failure = Format("the post for sub %u is not counted in the status record", s);
  } else if (SubMaximumPosts(s) <= SelectedPostTotal() && !DeletePost(PostToMakeRoom())) {
    failure = Format("a post of sub %u cannot be deleted", s);
  } else if (!AppendPostHeader(EncodeHeaderRecord(record))) {
    failure = Format("the index of sub %u cannot be written", s);
  }
  // Closed on every path below, before the outcome is reported.
  CloseSubIndex();
  if (failure.empty()) {
    NoteOutcome({MessageOutcome::kStore, 0, Format("in sub %u (type %s)", s,
                                                   arrival.type_string.c_str())});
    // Stored posts are counted per area name; a sub without an area name is counted under its
    // number.
    ++CurrentRun().message_counts.posts_stored[area.empty() ? Format("%u", s) : area];
    return DispatchResult::kDone;
  }
  // The post count is taken back only when it was raised. If taking it back fails, the count stays
  // one too high, and that is reported.
  if (counted && !CountInStatus(kStatusPostCount, -1)) {
    FailedAfterStoring(header, "post counted in the status record for a post left in LOCAL.NET");
  }
  // Nothing is deleted for an illegal type, which stored nothing.
  if (stored) DeleteText(record.locator, area);
  return NotNow(header, failure);
}

DispatchResult ResendPost(const NetMessageHeader& header, const std::string& body, int sub,
                          const NetSubEntry& arrival) {
  const uint32_t s = static_cast<uint32_t>(sub);
  // With kSubNoResend nothing is sent to any entry, and the post still counts as done.
  if ((SubFlags(s) & kSubNoResend) != 0) return DispatchResult::kDone;
  const RunValues& run = CurrentRun();
  uint16_t count = 0;
  const NetSubEntry* entries = SubEntries(s, &count);
  for (uint16_t i = 0; i < count; ++i) {
    const NetSubEntry& entry = entries[i];
    const bool is_arrival = &entry == &arrival;
    // The arrival entry is skipped only when it is hosted elsewhere, so the post does not go back
    // to the host it came from.
    if (is_arrival && entry.host != 0) continue;
    if (entry.network >= run.networks.size()) continue;
    // Each entry starts from a fresh copy of the header, so the destination of one entry cannot
    // carry over to the next.
    NetMessageHeader out = header;
    out.list_count = 0;
    out.to_system = 0;
    out.minor_type = entry.type_number;
    out.length = static_cast<uint32_t>(body.size());
    std::vector<uint16_t> list;
    if (entry.host != 0) {
      out.to_system = entry.host;
      out.main_type = kMainPostToHost;
    } else {
      out.main_type = kMainPostToSubscribers;
      std::vector<uint16_t> numbers;
      const NumberListRead read = ReadNumberList(SubscriberListPath(entry), &numbers);
      // Only an unreadable list stops the post; any other result goes on with the numbers read.
      if (read == NumberListRead::kUnreadable) {
        return NotNow(header, Format("the subscriber list of sub type %s cannot be read",
                                     entry.type_string.c_str()));
      }
      const uint16_t self = run.networks[entry.network].net_system;
      for (const uint16_t n : numbers) {
        // On the arrival entry the system the post came from is left out. Repeated numbers are
        // added once, so {5, 5, 9} gives the list {5, 9}.
        if (n == self || (is_arrival && n == header.from_system)) continue;
        if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
      }
      // A hosted-here entry with nobody to send to is skipped, and no copy is made for it.
      if (list.empty()) continue;
    }
    std::string prefix;
    // A string sub type overrides the main type set above, for host and subscriber copies alike,
    // and puts the string in front of the body.
    if (entry.type_number == 0) {
      out.main_type = kMainPostByTypeText;
      prefix = entry.type_string;
    }
    out.list_count = static_cast<uint16_t>(list.size());
    bool sent = false;
    // A copy for this run's own network goes through SendMessage. A copy for another network is
    // forwarded with this network as its source.
    if (entry.network == run.network_index) {
      sent = SendMessage(&out, list.empty() ? nullptr : list.data(),
                         reinterpret_cast<const uint8_t*>(body.data()),
                         prefix.empty() ? nullptr : prefix.c_str());
      if (sent) {
        NoteOutcome({MessageOutcome::kPassOn, 0,
                     entry.host != 0 ? Format("to the host @%u of sub type %s", entry.host,
                                              entry.type_string.c_str())
                                     : Format("to %zu subscriber(s) of sub type %s",
                                              list.size(), entry.type_string.c_str())});
      }
    } else {
      sent = ForwardToNetwork(out, body, entry.network, prefix, list.empty() ? nullptr : &list,
                              run.network_index);
    }
    // The frame takes back the copies already sent for earlier entries, so
    // that the next run sends each once.
    if (!sent) {
      return NotNow(header, Format("the copy for sub type %s on %s cannot be sent",
                                   entry.type_string.c_str(),
                                   run.networks[entry.network].net_name.c_str()));
    }
  }
  return DispatchResult::kDone;
}
