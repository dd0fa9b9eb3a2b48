/*
 * Forwards each kind of message to its handler. Each function passes the header (dereferenced
 * where the handler takes a reference) and the body on, and returns the handler's result
 * unchanged. A few choose between two handlers by main or minor type; the subscription path first
 * looks the sub up locally.
 */
#include "mailsort/dispatch_table.h"

#include "common/message_types.h"
#include "mailsort/core/not_now.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/subs/net_sub_table.h"
#include "mailsort/subs/post_admission.h"
#include "mailsort/subs/sub_requests.h"
#include "mailsort/subs/subs_info.h"
#include "mailsort/updates/external_types.h"
#include "mailsort/updates/linktool.h"
#include "mailsort/updates/list_parts.h"
#include "mailsort/updates/net_update.h"
#include "mailsort/updates/subs_info_response.h"
#include "common/run_values.h"

DispatchResult HandleMailToUser(uint16_t user, NetMessageHeader* header, std::string* body) {
  return DeliverMail(user, *header, body);
}

DispatchResult HandleMailByName(NetMessageHeader* header, std::string* body) {
  return DeliverMailByName(*header, body);
}

DispatchResult HandleNotice(const NetMessageHeader& header, uint16_t user,
                            const std::string& text) {
  // The notice handler takes the user and text directly, with 0 as its second argument.
  return LeaveNotice(user, 0, text, header);
}

DispatchResult HandlePost(NetMessageHeader* header, std::string* body,
                          const std::string& sub_type_text) {
  return AdmitPost(*header, *body, sub_type_text);
}

DispatchResult HandleNetUpdate(NetMessageHeader* header, std::string* body) {
  return ReceiveNetUpdate(*header, *body);
}

DispatchResult HandleLinktool(NetMessageHeader* header, std::string* body) {
  return ReceiveLinktool(*header, *body);
}

DispatchResult HandleListFile(NetMessageHeader* header, std::string* body) {
  // Only the sub list main type goes to ReceiveSubList; every other type reaching here is treated
  // as a list part.
  if (header->main_type == kMainSubList) return ReceiveSubList(*header, *body);
  return ReceiveListPart(*header, *body);
}

DispatchResult HandleSubRequestMessage(NetMessageHeader* header, std::string* body,
                                       const std::string& sub_type_text) {
  const NetSubEntry* entry = nullptr;
  std::string list_path;
  // FindLocalSub fills entry and list_path through the pointers. The sub number and both outputs
  // go on to HandleSubRequest together.
  const int sub = FindLocalSub(CurrentRun().network_index, header->minor_type, sub_type_text,
                               &entry, &list_path);
  return HandleSubRequest(*header, *body, sub_type_text, sub, entry, list_path);
}

DispatchResult HandleSubsInfo(NetMessageHeader* header, std::string* body) {
  // Any minor type other than the response goes to the request handler.
  if (header->minor_type == kMinorSubsInfoResponse) return HandleSubsInfoResponse(header, body);
  return HandleSubsInfoRequest(header, body);
}

DispatchResult HandleSubsInfoRequest(NetMessageHeader* header, std::string*) {
  // If the answer cannot be sent, NotNow keeps the message for a later run.
  if (!SendSubsInfo(*header)) return NotNow(*header, "the subs information cannot be sent");
  return DispatchResult::kDone;
}

DispatchResult HandleSubsInfoResponse(NetMessageHeader* header, std::string* body) {
  return ReceiveSubsInfoResponse(*header, *body);
}

DispatchResult HandleExternalType(NetMessageHeader* header, std::string* body) {
  // Any type other than kMainExternal is spooled as a new external type.
  if (header->main_type == kMainExternal) return SpoolExternalType(*header, *body);
  return SpoolNewExternalType(*header, *body);
}
