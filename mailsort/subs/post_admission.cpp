/*
 * Decides whether an incoming post is taken, in a fixed order: the sub lookup, the area-name
 * check, the duplicate check, the subscriber check for subs hosted here, and the kill list. The
 * post is then resent and, only if every copy went out, stored. Each refusal writes its code
 * through ErrorLine; passing conditions return kNotNow to leave the post for a later run.
 */
#include "mailsort/subs/post_admission.h"

#include <algorithm>
#include <vector>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/number_list.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/delivery/post_delivery.h"
#include "mailsort/subs/net_sub_table.h"

namespace {

DispatchResult Refuse(const NetMessageHeader& header, int code, const std::string& text) {
  ErrorLine(header, code, text);
  return DispatchResult::kRefused;
}

bool OnKillList(const NetMessageHeader& header) {
  for (const KillEntry& k : CurrentMailsort().kill_list) {
    // A sender is killed only when both the user and the system match one kill entry.
    if (k.user == header.from_user && k.system == header.from_system) return true;
  }
  return false;
}

}  // namespace

DispatchResult AdmitPost(const NetMessageHeader& header, const std::string& body,
                         const std::string& sub_type_text) {
  const NetSubEntry* entry = nullptr;
  std::string list_path;
  // The lookup uses the current run's network, trying the header's minor type as a number and the
  // sub type text as a string.
  const int sub = FindLocalSub(CurrentRun().network_index, header.minor_type, sub_type_text,
                               &entry, &list_path);
  if (sub < 0) {
    return Refuse(header, kUnknownRecipient,
                  sub_type_text.empty() ? Format("%u", header.minor_type) : sub_type_text);
  }
  // The sub's area name names its index and text files: one that is not a
  // plain file name would put them elsewhere, so the post waits until the
  // sub is set up again.
  if (!IsPlainFileName(SubAreaName(static_cast<uint32_t>(sub)))) {
    return NotNow(header, Format("the area name of sub %d (%s) is not a plain file name", sub,
                                 SubName(static_cast<uint32_t>(sub)).c_str()));
  }
  if (IsDuplicatePost(sub, header, body)) {
    // A sub number of 0 or more means FindLocalSub also set entry.
    return Refuse(header, kTooMuchMail, entry->type_string);
  }
  // Host 0 marks a sub hosted here, whose posters must be on its list; a sub hosted elsewhere
  // admits any sender.
  if (entry->host == 0) {
    std::vector<uint16_t> subscribers;
    const NumberListRead read = ReadNumberList(list_path, &subscribers);
    if (read == NumberListRead::kUnreadable) {
      return NotNow(header, Format("the subscriber list of sub type %s cannot be read",
                                   entry->type_string.c_str()));
    }
    if (std::find(subscribers.begin(), subscribers.end(), header.from_system) ==
        subscribers.end()) {
      return Refuse(header, kDisallowedSystem, entry->type_string);
    }
  }
  if (OnKillList(header)) return Refuse(header, kKilled, entry->type_string);

  // Sending comes before storing: a failed copy leaves nothing stored. A failed store after the
  // copies went out means the next run sends them again.
  const DispatchResult sent = ResendPost(header, body, sub, *entry);
  if (sent != DispatchResult::kDone) return sent;
  return StorePost(header, body, sub, *entry);
}
