/*
 * Builds notices for the system operator and stores them for user 1; a failed store goes through
 * FailedAfterStoring with the reason.
 */
#include "mailsort/updates/sysop_notice.h"

#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/records/notice_file.h"

std::string NoticeText(const std::string& text) {
  const RunValues& run = CurrentRun();
  // With two or more networks the notice names the one it concerns.
  if (run.networks.size() > 1) return text + " for " + run.network_name;
  return text;
}

void NoticeToSysop(const NetMessageHeader& header, const std::string& text) {
  const std::string failure = WriteNotice(1, 0, text);
  // WriteNotice returns an empty string on success; any other text is the failure reason.
  if (!failure.empty()) FailedAfterStoring(header, "notice for #1 not stored: " + failure);
}
