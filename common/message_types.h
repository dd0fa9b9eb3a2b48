// The message types of the network: every main type a packet may carry and
// the minor types whose value selects what a message is. Every comparison
// of a header's main_type or minor_type with a type uses these names.
#ifndef NETMAIL_COMMON_MESSAGE_TYPES_H_
#define NETMAIL_COMMON_MESSAGE_TYPES_H_

#include <cstdint>

// --- Main types -------------------------------------------------------------
// A network update from the network's coordination (method 1); the minor
// type says which (below).
inline constexpr uint16_t kMainNetUpdate = 1;
// E-mail to a user given by number (to_user).
inline constexpr uint16_t kMainEmail = 2;
// Posts to a sub given by number (minor_type); 3 and 5 are handled alike,
// 3 travels from the host to its subscribers, 5 from a subscriber to the host.
inline constexpr uint16_t kMainPostToSubscribers = 3;
inline constexpr uint16_t kMainPostToHost = 5;
// An external message type (minor_type: the external type number).
inline constexpr uint16_t kMainExternal = 6;
// E-mail to a user given by name (the name opens the body).
inline constexpr uint16_t kMainEmailByName = 7;
// A message for the network editor tool LINKTOOL.
inline constexpr uint16_t kMainLinktool = 8;
// The sub list, whole or a numbered part.
inline constexpr uint16_t kMainSubList = 9;
// Parts of the system list and of the connection list.
inline constexpr uint16_t kMainSystemListPart = 11;
inline constexpr uint16_t kMainConnectionListPart = 12;
// Mail to all sysops of a group (methods 257 to 511).
inline constexpr uint16_t kMainGroupSysopMail = 14;
// A short one-line message to a user.
inline constexpr uint16_t kMainShortMessage = 15;
// Subscription requests and responses.
inline constexpr uint16_t kMainSubAddRequest = 16;
inline constexpr uint16_t kMainSubDropRequest = 17;
inline constexpr uint16_t kMainSubAddResponse = 18;
inline constexpr uint16_t kMainSubDropResponse = 19;
// Subs information: a request or a response (minor type below).
inline constexpr uint16_t kMainSubsInfo = 20;
// A post to a sub given by the sub type text that opens the body.
inline constexpr uint16_t kMainPostByTypeText = 26;
// A new external message type (minor_type: the external type number).
inline constexpr uint16_t kMainNewExternal = 27;
// The range of main types a plausible header may carry.
inline constexpr uint16_t kLowestMainType = 1;
inline constexpr uint16_t kHighestMainType = 64;
// Processed messages and fillers written over damage.
inline constexpr uint16_t kProcessedType = 0xFFFF;

// --- Minor types of network updates (main type 1) ------------------------------
inline constexpr uint16_t kMinorMailToAllSysops = 0;
inline constexpr uint16_t kMinorSystemList = 1;
inline constexpr uint16_t kMinorConnectionList = 2;
inline constexpr uint16_t kMinorSubList = 3;
inline constexpr uint16_t kMinorNewsReplaced = 4;
inline constexpr uint16_t kMinorFeedbackHeader = 5;
inline constexpr uint16_t kMinorNewsAppended = 6;
inline constexpr uint16_t kMinorCategories = 7;
inline constexpr uint16_t kMinorNetworksList = 8;
inline constexpr uint16_t kMinorNamedFile = 9;

// --- Minor types of subs information (main type 20) -------------------------
inline constexpr uint16_t kMinorSubsInfoRequest = 0;
inline constexpr uint16_t kMinorSubsInfoResponse = 1;

// --- Minor type of subscription requests and responses (16 to 19) and of
// group sysop mail (14) --------------------------------------------------------
// Requests and responses: the sub type text opens the body instead of a
// sub number in minor_type. Group sysop mail: the only minor type taken.
inline constexpr uint16_t kMinorSubTypeInBody = 0;
inline constexpr uint16_t kMinorGroupSysopMail = 0;

// True for the three main types that carry posts.
inline constexpr bool IsPostMainType(uint16_t main_type) {
  return main_type == kMainPostToSubscribers || main_type == kMainPostToHost ||
         main_type == kMainPostByTypeText;
}

#endif  // NETMAIL_COMMON_MESSAGE_TYPES_H_
