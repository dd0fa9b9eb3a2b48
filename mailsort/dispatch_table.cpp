#include "mailsort/dispatch_table.h"

DispatchResult LeaveForLaterHandler(const NetMessageHeader&) { return DispatchResult::kKeep; }

// Local delivery connects here: DeliverMail (user, from_user, from_system,
// body, length, timestamp, header).
DispatchResult HandleMailToUser(uint16_t, NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

// Local delivery connects here: DeliverMailByName (header, body).
DispatchResult HandleMailByName(NetMessageHeader* header, std::string*) {
  return LeaveForLaterHandler(*header);
}

// Local delivery connects here: LeaveNotice (user, system 0, text).
DispatchResult HandleNotice(uint16_t, const std::string&) {
  return LeaveForLaterHandler(NetMessageHeader{});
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
