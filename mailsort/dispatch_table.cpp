#include "mailsort/dispatch_table.h"

#include "mailsort/delivery/email_delivery.h"
#include "mailsort/subs/post_admission.h"

DispatchResult LeaveForLaterHandler(const NetMessageHeader&) { return DispatchResult::kNotNow; }

DispatchResult HandleMailToUser(uint16_t user, NetMessageHeader* header, std::string* body) {
  return DeliverMail(user, *header, body);
}

DispatchResult HandleMailByName(NetMessageHeader* header, std::string* body) {
  return DeliverMailByName(*header, body);
}

DispatchResult HandleNotice(const NetMessageHeader& header, uint16_t user,
                            const std::string& text) {
  return LeaveNotice(user, 0, text, header);
}

DispatchResult HandlePost(NetMessageHeader* header, std::string* body,
                          const std::string& sub_type_text) {
  return AdmitPost(*header, *body, sub_type_text);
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
