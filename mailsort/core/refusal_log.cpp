#include "mailsort/core/refusal_log.h"

#include "common/log_console.h"
#include "common/message_types.h"
#include "mailsort/core/message_outcome.h"
#include "common/run_values.h"

namespace {

std::string Body(const NetMessageHeader& h, int code, const std::string& text) {
  const unsigned main = h.main_type, minor = h.minor_type, method = h.method;
  const unsigned to_user = h.to_user, from_user = h.from_user, from_system = h.from_system;
  const char* t = text.c_str();
  switch (code) {
    case kUnknownRecipient:
      if (IsPostMainType(h.main_type)) {
        return Format("Unknown sub type %s from @%u", t, from_system);
      }
      if (main == kMainEmail) {
        return Format("Unknown user #%u from #%u @%u", to_user, from_user, from_system);
      }
      if (main == kMainEmailByName) {
        return Format("Unknown user '%s' from #%u @%u", t, from_user, from_system);
      }
      return "??";
    case kDecoderNotRun:
      return Format("Couldn't run de%u for type %u/%u from #%u @%u", method, main, minor,
                    from_user, from_system);
    case kBadMethod:
      return Format("Bad method de%u for type %u/%u from #%u @%u", method, main, minor,
                    from_user, from_system);
    case kUnknownType:
      return Format("Unknown message type %u/%u to #%u from #%u @%u", main, minor, to_user,
                    from_user, from_system);
    case kUnwanted:
      if (main == kMainLinktool) {
        return Format("Unwanted LINKTOOL message type %u from #%u @%u", minor, from_user,
                      from_system);
      }
      if (main == kMainExternal) {
        return Format("Unwanted external type %u from #%u @%u", minor, from_user, from_system);
      }
      return Format("Unwanted new external type %u from #%u @%u", minor, from_user, from_system);
    case kOutdated:
      return Format("Outdated net update type %u/%u from #%u @%u", main, minor, from_user,
                    from_system);
    case kDisallowedSystem:
      return Format("Disallowed system @%u posting on sub type %s", from_system, t);
    case kOutOfMemory:
      return Format("Out of memory for type %u/%u from #%u @%u", main, minor, from_user,
                    from_system);
    case kTooMuchMail:
      if (IsPostMainType(h.main_type)) {
        return Format("Duplicate post from #%u @%u (type %s); deleted", from_user, from_system, t);
      }
      return Format("Too much mail from #%u @%u; deleted (to #%u)", from_user, from_system,
                    to_user);
    case kKilled:
      if (IsPostMainType(h.main_type)) {
        return Format("Killed type %u/%s from #%u @%u", main, t, from_user, from_system);
      }
      return Format("Killed type %u/%u from #%u @%u", main, minor, from_user, from_system);
    default:
      return "??";
  }
}

}  // namespace

std::string RefusalReason(const NetMessageHeader& header, int code, const std::string& text) {
  return Body(header, code, text);
}

std::string RefusalText(const NetMessageHeader& header, int code, const std::string& text) {
  return Format("%d %s\r\n", code, Body(header, code, text).c_str());
}

void ErrorLine(const NetMessageHeader& header, int code, const std::string& text) {
  NoteOutcome(Refused(code, Body(header, code, text)));
  LogLine(RefusalText(header, code, text));
  ++CurrentRun().message_counts.refused[code];
}
