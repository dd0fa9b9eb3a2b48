#include "mailsort/dispatcher.h"

#include <charconv>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/run_values.h"
#include "mailsort/body_decoding.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/sub_type_text.h"
#include "mailsort/dispatch_table.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"

namespace {

constexpr size_t kShortMessageMax = 80;

DispatchResult Refuse(const NetMessageHeader& header, int code) {
  ErrorLine(header, code);
  return DispatchResult::kRefused;
}

// An e-mail of a blocked sender is refused, but only once its copy as
// received is in LOCAL.FLD: the sysop can still put it back.
DispatchResult RefuseFlood(const DispatchState& state, const NetMessageHeader& header) {
  const std::string path = FloodPacketName(CurrentRun().network_directory);
  if (state.as_received == nullptr ||
      !KeepFloodedMessage(CurrentRun().network_directory, *state.as_received)) {
    return NotNow(header, "too much mail, and " + path + " cannot be written");
  }
  return Refuse(header, kTooMuchMail);
}

// Mail to all sysops (1/0 and 14/0) goes to user 1 and is noted in the log.
DispatchResult MailToAllSysops(NetMessageHeader* header, std::string* body, const char* line) {
  const DispatchResult result = HandleMailToUser(1, header, body);
  if (result != DispatchResult::kDone) return result;
  LogLine(line);
  return DispatchResult::kDone;
}

DispatchResult ShortMessage(const NetMessageHeader& h, const std::string& body) {
  const std::string text = ShortMessageText(body);
  if (CurrentRun().this_system == 1 && text.compare(0, 3, "###") == 0) {
    LogLine(Format("MR: From #%u @%u to #%u: '%s'\r\n", h.from_user, h.from_system, h.to_user,
                   text.c_str()));
    return DispatchResult::kDone;
  }
  // The "M:" line notes a notice that was taken: one left for the next run
  // gets it then, once.
  const DispatchResult result = HandleNotice(h, h.to_user, text);
  if (result == DispatchResult::kNotNow) return result;
  ++CurrentRun().message_counts.notices;
  LogLine(Format("M: From #%u @%u to #%u: '%s'\r\n", h.from_user, h.from_system, h.to_user,
                 text.c_str()));
  return result;
}

// Main types 16 to 19 with minor type 0, and 26, carry their sub type text
// in front of the body; the rest of the body follows it. A body shorter than
// its text leaves an empty rest.
std::string SplitSubTypeText(NetMessageHeader* h, std::string* body) {
  size_t rest = 0;
  const std::string text = TakeSubTypeText(*body, &rest);
  body->erase(0, rest < body->size() ? rest : body->size());
  h->length = h->length >= rest ? h->length - static_cast<uint32_t>(rest) : 0;
  return text;
}

}  // namespace

std::string ShortMessageText(const std::string& body) {
  std::string text(body.c_str());
  if (text.size() > kShortMessageMax) text.resize(kShortMessageMax);
  return text;
}

std::string AnalyzingLine(uint32_t done, uint32_t total, uint32_t main_type, uint32_t minor_type) {
  // Written for every message: put together from its numbers, not formatted.
  std::string line;
  line.reserve(80);
  const auto number = [&line](uint32_t n) {
    char digits[10];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  };
  line += "  Analyzing #";
  number(done);
  line += '/';
  number(total);
  line += ",  Type=";
  number(main_type);
  line += '/';
  number(minor_type);
  line += "          \r";
  return line;
}

DispatchResult Dispatch(DispatchState* state, NetMessageHeader* h, std::string* body) {
  if (h->main_type == kProcessedType) return DispatchResult::kDone;
  ++state->messages_done;
  if (h->method != 0) {
    const DispatchResult decoded = DecodeBody(h, body);
    if (decoded != DispatchResult::kDone) return decoded;
  }
  ConsoleWrite(AnalyzingLine(state->messages_done, state->messages_total, h->main_type,
                            h->minor_type));
  if (h->main_type == kMainEmail && IsBlockedSender(state->tracker, h->from_user, h->from_system)) {
    return RefuseFlood(*state, *h);
  }

  switch (h->main_type) {
    case kMainNetUpdate:
      if (h->method != 1) return Refuse(*h, kBadMethod);
      if (h->minor_type == kMinorMailToAllSysops) {
        return MailToAllSysops(h, body, "+Got mail-to-all-sysops\r\n");
      }
      if (h->minor_type <= kMinorNamedFile) return HandleNetUpdate(h, body);
      return Refuse(*h, kUnknownType);
    case kMainEmail:
      return HandleMailToUser(h->to_user, h, body);
    case kMainPostToSubscribers:
    case kMainPostToHost:
      return HandlePost(h, body, "");
    case kMainPostByTypeText: {
      const std::string text = SplitSubTypeText(h, body);
      return HandlePost(h, body, text);
    }
    case kMainExternal:
    case kMainNewExternal:
      return HandleExternalType(h, body);
    case kMainEmailByName:
      // Without the name index (no memory for it) the mail cannot be
      // resolved now; it stays for a later run rather than being dropped.
      if (!NameIndexLoaded()) return DispatchResult::kNotNow;
      return HandleMailByName(h, body);
    case kMainLinktool:
      if (StatusU16(kStatusLinktoolFlags) == 0) return Refuse(*h, kUnwanted);
      return HandleLinktool(h, body);
    case kMainSubList:
    case kMainSystemListPart:
    case kMainConnectionListPart:
      return HandleListFile(h, body);
    case kMainGroupSysopMail:
      if (h->method < 257 || h->method > 511) return Refuse(*h, kBadMethod);
      if (h->minor_type != kMinorGroupSysopMail) return Refuse(*h, kUnknownType);
      return MailToAllSysops(h, body, "+Got mail-to-all-group-sysops\r\n");
    case kMainShortMessage:
      return ShortMessage(*h, *body);
    case kMainSubAddRequest:
    case kMainSubDropRequest:
    case kMainSubAddResponse:
    case kMainSubDropResponse: {
      std::string text;
      if (h->minor_type == kMinorSubTypeInBody) text = SplitSubTypeText(h, body);
      return HandleSubRequestMessage(h, body, text);
    }
    case kMainSubsInfo:
      if (h->minor_type > kMinorSubsInfoResponse) return DispatchResult::kDone;
      return HandleSubsInfo(h, body);
    default:
      return Refuse(*h, kUnknownType);
  }
}
