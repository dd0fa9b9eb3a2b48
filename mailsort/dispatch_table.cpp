#include "mailsort/dispatch_table.h"

#include "mailsort/delivery/email_delivery.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/subs/post_admission.h"
#include "mailsort/subs/sub_requests.h"
#include "mailsort/subs/subs_info.h"
#include "common/run_values.h"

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

DispatchResult HandleSubRequestMessage(NetMessageHeader* header, std::string* body,
                                       const std::string& sub_type_text) {
  const NetSubEntry* entry = nullptr;
  std::string list_path;
  const int sub = FindLocalSub(CurrentRun().network_index, header->minor_type, sub_type_text,
                               &entry, &list_path);
  return HandleSubRequest(*header, *body, sub_type_text, sub, entry, list_path);
}

DispatchResult HandleSubsInfo(NetMessageHeader* header, std::string*) {
  if (header->minor_type != 0) return LeaveForLaterHandler(*header);
  SendSubsInfo(*header);
  return DispatchResult::kDone;
}

DispatchResult HandleExternalType(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}
