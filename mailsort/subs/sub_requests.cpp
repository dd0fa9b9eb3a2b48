/*
 * Answers subscription traffic for one message. HandleSubRequest sorts the message by its header,
 * its code byte and what the local sub table found. It is either a request for a sub hosted here,
 * a request or add response for a sub that is not here, or a response to this system as a
 * subscriber. Requests are checked against the sub's automatic flag and DISALLOW.NET, and the
 * subscriber list is then rewritten with a change mark written first. SendSubResponse builds and
 * spools the answer, and every kDone path writes its one log line only after its answer and any
 * sysop notice or mail are stored.
 */
#include "mailsort/subs/sub_requests.h"

#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/platform_clock.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/not_now.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/delivery/return_mail.h"
#include "mailsort/subs/list_change_mark.h"
#include "mailsort/subs/subscriber_list.h"

namespace {

// With more than one network, log lines and sysop notices carry the network name so that the sysop
// can tell them apart.
bool SeveralNetworks() { return CurrentRun().networks.size() > 1; }

std::string NetPrefix() {
  return SeveralNetworks() ? Format("%s: ", CurrentRun().network_name.c_str()) : "";
}

void SubLog(const std::string& type_name, uint16_t system, const char* text) {
  if (SeveralNetworks()) {
    LogLine(Format("Sub type %s, @%u.%s - %s\r\n", type_name.c_str(), system,
                   CurrentRun().network_name.c_str(), text));
  } else {
    LogLine(Format("Sub type %s, @%u - %s\r\n", type_name.c_str(), system, text));
  }
}

// The reply keeps the request's minor type, so a string sub type stays a string sub type in the
// answer.
NetMessageHeader ResponseHeader(const NetMessageHeader& request, uint16_t main_type) {
  return ReplyHeader(request, main_type, request.minor_type);
}

// A message whose body is one byte, with the sub type text in front when
// the request named its sub by text.
bool SendOneByte(const NetMessageHeader& request, uint16_t main_type, uint8_t byte,
                 const std::string& sub_type_text) {
  NetMessageHeader out = ResponseHeader(request, main_type);
  out.length = 1;
  const bool prefix = request.minor_type == kMinorSubTypeInBody;
  return SendMessage(&out, nullptr, &byte, prefix ? sub_type_text.c_str() : nullptr);
}

// A message that could not be sent before anything was changed: the request
// stays for the next run, without its log line.
DispatchResult AnswerNotSent(const NetMessageHeader& h) {
  return NotNow(h, "the answer cannot be sent");
}

// The text after the code byte goes to the sysop as e-mail from the
// responding system.
DispatchResult PassTextOn(const NetMessageHeader& response, const std::string& body) {
  // A body holding nothing but the code byte, or nothing at all, has no text to pass on and counts
  // as done.
  if (body.size() <= 1) return DispatchResult::kDone;
  NetMessageHeader mail = response;
  mail.main_type = kMainEmail;
  mail.to_user = 1;
  mail.from_user = 1;
  // The length drops the code byte: for a body of 10 bytes the mail is 9, the text from index 1
  // on.
  mail.length = static_cast<uint32_t>(body.size() - 1);
  std::string text = body.substr(1);
  return DeliverMail(1, mail, &text);
}

// A notice for the sysop once the message's answer is out. One that cannot
// be written leaves the message for the next run, which takes the answer
// back; asked again, the message gets the same answer (a list it changed
// is known by its mark, list_change_mark.h).
DispatchResult NoticeToSysop(const NetMessageHeader& h, const std::string& text) {
  // WriteNotice reports failure as a non-empty cause text, which becomes the NotNow reason.
  const std::string cause = WriteNotice(1, 0, text);
  if (!cause.empty()) return NotNow(h, cause);
  return DispatchResult::kDone;
}

// The directory of the sa/sr attachments: the network directory, or the log
// directory when the network directory is the data directory.
std::string AttachmentDirectory() {
  const RunValues& run = CurrentRun();
  return run.network_directory == run.data_directory ? run.log_directory : run.network_directory;
}

}  // namespace

// The body is laid out as code byte, title "Sub type <type> (<name>)", NUL, a sender line, a date
// line, the text with a blank line, then an optional attachment; the NUL lets the receiver split
// the title from the rest.
bool SendSubResponse(const NetMessageHeader& request, uint16_t main_type, int code,
                     const std::string& text, int sub, const std::string& type_name,
                     const std::string& attachment_type) {
  const RunValues& run = CurrentRun();
  const int64_t now = NowSeconds();
  std::string body(1, static_cast<char>(code));
  body += "Sub type " + type_name;
  // sub is -1 when the sub is not local, and then the title carries no name: "Sub type 300" rather
  // than "Sub type 100 (General)".
  if (sub >= 0) body += " (" + SubName(static_cast<uint32_t>(sub)) + ")";
  body.push_back('\0');
  body += Format("%s #1 @%u\r\n", run.sysop_name.c_str(), run.this_system);
  body += FullDateText(ToLocalTime(now)) + "\r\n";
  body += text + "\r\n\r\n";

  std::string attachment;
  // The configured type string goes into a file name, so only a plain name part may select a file.
  // Only two cases attach one: the sa file for a successful add, and the sr file for a refusal
  // (code 3) of either kind.
  if (!attachment_type.empty() && IsPlainNamePart(attachment_type)) {
    if (main_type == kMainSubAddResponse && code == 0) {
      attachment = SubAddedAttachmentName(AttachmentDirectory(), attachment_type);
    } else if (code == 3) {
      attachment = SubRefusedAttachmentName(AttachmentDirectory(), attachment_type);
    }
  }
  if (!attachment.empty()) {
    const int handle = ReadOnlyOpen(attachment);
    if (handle >= 1) {
      const int64_t length = PlatformLength(handle);
      // The attachment is added only when the memory budget can hold the whole body plus it and
      // some slack. A short read or a refused budget drops the attachment, but the response is
      // still sent.
      if (length > 0 && CanHold(body.size() + static_cast<uint64_t>(length) + 100)) {
        std::string bytes(static_cast<size_t>(length), '\0');
        const int64_t got = PlatformRead(handle, bytes.data(), bytes.size());
        if (got == length) body += bytes;
      }
      CloseFile(handle);
    }
  }
  NetMessageHeader out = ResponseHeader(request, main_type);
  // Seconds since the epoch are narrowed to the 32-bit header field.
  out.timestamp = static_cast<uint32_t>(now);
  out.length = static_cast<uint32_t>(body.size());
  return SendMessage(&out, nullptr, reinterpret_cast<const uint8_t*>(body.data()),
                     request.minor_type == kMinorSubTypeInBody ? type_name.c_str() : nullptr);
}

DispatchResult HandleSubRequest(const NetMessageHeader& h, const std::string& body,
                                const std::string& sub_type_text, int sub,
                                const NetSubEntry* entry, const std::string& list_path) {
  // A numeric sub type is logged as its decimal minor type; for example, minor 100 gives "100". A
  // string sub type is logged as sent.
  const std::string type_name = h.minor_type == kMinorSubTypeInBody && !sub_type_text.empty()
                                    ? sub_type_text
                                    : Format("%u", h.minor_type);
  const uint16_t from = h.from_system;
  // A response without body bytes reads the NUL that ends every body in
  // memory: code 0.
  const int code = body.empty() ? 0 : static_cast<int8_t>(body[0]);
  const bool request = h.main_type == kMainSubAddRequest || h.main_type == kMainSubDropRequest;
  // A request counts as not here when the sub is unknown or is hosted by another system
  // (entry->host not 0). Of the responses, only an add response for an unknown sub counts; drop
  // responses always go to the logging below.
  const bool not_here =
      request ? (sub < 0 || entry == nullptr || entry->host != 0)
              : (sub < 0 && h.main_type == kMainSubAddResponse);

  if (not_here) {
    switch (h.main_type) {
      case kMainSubAddRequest:
        if (!SendSubResponse(h, kMainSubAddResponse, 1, "That sub is not hosted here.", -1,
                             type_name, "")) {
          return AnswerNotSent(h);
        }
        SubLog(type_name, from, "Req Add: Can't add to sub - don't host it.");
        return DispatchResult::kDone;
      case kMainSubDropRequest:
        if (!SendOneByte(h, kMainSubDropResponse, 1, sub_type_text)) return AnswerNotSent(h);
        SubLog(type_name, from, "Req Drop: Can't drop from sub - don't host it.");
        return DispatchResult::kDone;
      default:  // kMainSubAddResponse
        // A refusal for a sub this system does not carry needs no action. A successful add is
        // undone with a drop request back to the host.
        if (code != 0) {
          SubLog(type_name, from, "Resp Add: Wasn't added to a sub that isn't here; so what?");
          return DispatchResult::kDone;
        }
        // The drop request is sent before the notice; if the notice then fails, NotNow lets the
        // frame take the request back, and the next run sends both again.
        if (!SendOneByte(h, kMainSubDropRequest, 0, sub_type_text)) return AnswerNotSent(h);
        const DispatchResult noticed =
            NoticeToSysop(h, Format("%sSub type %s not in //boardedit - can't add",
                                    NetPrefix().c_str(), type_name.c_str()));
        if (noticed == DispatchResult::kDone) {
          SubLog(type_name, from, "Resp Add: Got added to sub, but sub isn't local; dropping it");
        }
        return noticed;
    }
  }

  if (request) {
    // Without an entry or the automatic flag, the request is refused with code 3; DISALLOW.NET is
    // read only for automatic subs.
    bool allowed = entry != nullptr && (entry->net_flags & kNetFlagAutomatic) != 0;
    if (allowed) {
      SubscriberList disallowed;
      const NumberListRead read = LoadSubscribers(
          DisallowedSystemsName(CurrentRun().network_directory), from, &disallowed);
      if (read == NumberListRead::kUnreadable) return NotNow(h, "DISALLOW.NET cannot be read");
      // LoadSubscribers counts how often the sender appears in the file, so any listing of it in
      // DISALLOW.NET refuses it.
      allowed = disallowed.hits == 0;
    }
    const uint16_t answer =
        h.main_type == kMainSubAddRequest ? kMainSubAddResponse : kMainSubDropResponse;
    if (!allowed) {
      const bool add = h.main_type == kMainSubAddRequest;
      if (!SendSubResponse(h, answer, 3,
                           add ? "The sub is not under automatic control.  Send email instead."
                               : "The sub is not under automatic control  Send email instead.",
                           sub, type_name, entry ? entry->type_string : "")) {
        return AnswerNotSent(h);
      }
      SubLog(type_name, from,
             add ? "Req Add: Tried to subscribe - not allowed."
                 : "Req Drop: Tried to unsubscribe - not allowed");
      return DispatchResult::kDone;
    }
    SubscriberList list;
    // The list is read without the sender: list.hits says how often the sender was listed. Saving
    // this list as it stands therefore drops the sender, and AddSubscriber puts it back.
    if (LoadSubscribers(list_path, from, &list) == NumberListRead::kUnreadable) {
      return NotNow(h, "the subscriber list cannot be read");
    }
    // A list that already shows this request's own change was rewritten by
    // a run stopped before the request was marked: it is answered as then.
    const ListChangeRequest change{CurrentMailsort().message_offset, h, body, list_path};
    const std::string& directory = CurrentRun().network_directory;
    if (h.main_type == kMainSubAddRequest) {
      // An add from a listed system is a repeat (code 4) unless this very message already made the
      // change; in that case it falls through and gets the code 0 answer again.
      if (list.hits != 0 && !ListChangedFor(directory, change)) {
        if (!SendSubResponse(h, answer, 4, "You are already in the sub.", sub, type_name, "")) {
          return AnswerNotSent(h);
        }
        SubLog(type_name, from, "Req Add: Was already subscribed to sub.");
        return DispatchResult::kDone;
      }
      // The mark is written before the list, so a list that was rewritten always has its mark. If
      // the mark is written but the save fails, the list still lacks the sender and the next run
      // adds it anew.
      if (list.hits == 0) {
        AddSubscriber(&list, from);
        if (!MarkListChange(directory, change) || !SaveSubscribers(list_path, list)) {
          return NotNow(h, "the subscriber list cannot be written");
        }
      }
      // entry is not null here, because a request with no entry took the not-here branch above.
      // Its type string selects the sa attachment.
      if (!SendSubResponse(h, answer, 0, "You have been added to the sub.", sub, type_name,
                           entry->type_string)) {
        return AnswerNotSent(h);
      }
      const DispatchResult noticed = NoticeToSysop(
          h, Format("%sAdded @%u to sub type %s", NetPrefix().c_str(), from, type_name.c_str()));
      if (noticed == DispatchResult::kDone) SubLog(type_name, from, "Req Add: Added as subscriber.");
      return noticed;
    }
    // A drop from an unlisted system gets code 2, unless the list lost the sender through this
    // same message's earlier run.
    if (list.hits == 0 && !ListChangedFor(directory, change)) {
      if (!SendSubResponse(h, answer, 2, "You were not listed for the sub.", sub, type_name,
                           "")) {
        return AnswerNotSent(h);
      }
      SubLog(type_name, from, "Req Drop: Tried to unsubscribe, but wasn't subscribed.");
      return DispatchResult::kDone;
    }
    // When the mark shows the drop was already done, hits is 0 and nothing is written again; the
    // answer is code 0 as the first time.
    if (list.hits != 0 &&
        (!MarkListChange(directory, change) || !SaveSubscribers(list_path, list))) {
      return NotNow(h, "the subscriber list cannot be written");
    }
    if (!SendSubResponse(h, answer, 0, "You have been removed from the sub.", sub, type_name,
                         "")) {
      return AnswerNotSent(h);
    }
    const DispatchResult noticed = NoticeToSysop(
        h, Format("%sRemoved @%u from sub type %s", NetPrefix().c_str(), from, type_name.c_str()));
    if (noticed == DispatchResult::kDone) SubLog(type_name, from, "Req Drop: Was deleted from sub.");
    return noticed;
  }

  // Responses to this system as a subscriber. The text goes to the sysop
  // before the line is logged, so that a text left for later leaves no line.
  const char* line = nullptr;
  // pass marks the responses whose text after the code byte goes to the sysop as mail.
  bool pass = false;
  if (h.main_type == kMainSubAddResponse) {
    switch (code) {
      case 0: line = "Resp Add: Successfully subscribed to sub."; pass = true; break;
      case 1: line = "Resp Add: Remote system doesn't host the sub."; pass = true; break;
      case 3: line = "Resp Add: Wasn't allowed to be added to sub."; pass = true; break;
      case 4: line = "Resp Add: Was already subscribed to sub."; break;
      // Unknown codes, including negative ones, count as a failed add and are still passed on.
      default: line = "Resp Add: Couldn't be added to sub."; pass = true; break;
    }
  } else {
    switch (code) {
      case 0: line = "Resp Drop: Was unsubscribed from sub."; pass = true; break;
      case 1: line = "Resp Drop: Host no longer hosts sub; oh well."; break;
      case 2: line = "Resp Drop: Was not subscribing to sub."; break;
      default: line = "Resp Drop: Couldn't be deleted from sub."; break;
    }
  }
  if (pass) {
    const DispatchResult passed = PassTextOn(h, body);
    // Only a kNotNow from the mail stops the log line; the message then waits for the next run
    // with nothing logged.
    if (passed == DispatchResult::kNotNow) return passed;
  }
  SubLog(type_name, from, line);
  return DispatchResult::kDone;
}
