#include "mailsort/dispatch_table.h"

#include "mailsort/delivery/email_delivery.h"

DispatchResult LeaveForLaterHandler(const NetMessageHeader&) { return DispatchResult::kNotNow; }

DispatchResult HandleMailToUser(uint16_t user, NetMessageHeader* header, std::string* body) {
  DeliverMail(user, *header, body);
  return DispatchResult::kDone;
}

DispatchResult HandleMailByName(NetMessageHeader* header, std::string* body) {
  DeliverMailByName(*header, body);
  return DispatchResult::kDone;
}

DispatchResult HandleNotice(uint16_t user, const std::string& text) {
  LeaveNotice(user, 0, text);
  return DispatchResult::kDone;
}

DispatchResult HandlePost(NetMessageHeader* header, std::string*, const std::string&) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleNetUpdate(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleLinktool(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleListFile(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleSubRequestMessage(NetMessageHeader* header, std::string*,
                                       const std::string&) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleSubsInfo(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

DispatchResult HandleExternalType(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}
