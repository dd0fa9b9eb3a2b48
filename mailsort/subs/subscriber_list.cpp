/*
 * Keeps one sub's subscriber numbers in memory as a sorted, duplicate-free vector and moves them
 * to and from the list file. LoadSubscribers fills the vector through AddSubscriber and counts one
 * chosen system number instead of storing it. SaveSubscribers writes the list to a temporary file,
 * which then replaces the target.
 */
#include "mailsort/subs/subscriber_list.h"

#include <algorithm>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_files.h"

NumberListRead LoadSubscribers(const std::string& path, uint16_t system, SubscriberList* list) {
  // Clearing first lets one list be reused. For example, a file "5 3 7 3" read for system 7 gives
  // systems {3, 5} and hits 1.
  FreeSubscribers(list);
  list->system = system;
  std::vector<uint16_t> numbers;
  const NumberListRead read = ReadNumberList(path, &numbers);
  for (const uint16_t n : numbers) {
    if (n == system) {
      ++list->hits;
    } else {
      AddSubscriber(list, n);
    }
  }
  // The read status is returned exactly as ReadNumberList gave it.
  return read;
}

void AddSubscriber(SubscriberList* list, uint16_t system) {
  auto at = std::lower_bound(list->systems.begin(), list->systems.end(), system);
  if (at != list->systems.end() && *at == system) return;
  list->systems.insert(at, system);
}

bool SaveSubscribers(const std::string& path, const SubscriberList& list) {
  std::string text;
  for (const uint16_t n : list.systems) text += Format("%u\r\n", n);
  const std::string target = ResolveExisting(path);
  const std::string fresh = target + ".NEW";
  const int handle = ShareOpen(fresh, ShareExtra::kCreateTruncate);
  // A handle below 1 counts as failure.
  if (handle < 1) return false;
  const bool written =
      text.empty() || PlatformWrite(handle, text.data(), text.size()) ==
                          static_cast<int64_t>(text.size());
  CloseFile(handle);
  if (!written || !PlatformRenameReplace(fresh, target)) {
    // The temporary file is removed on any failure, so the target is left untouched.
    PlatformDelete(fresh);
    return false;
  }
  return true;
}

void FreeSubscribers(SubscriberList* list) {
  list->systems.clear();
  list->hits = 0;
}
