// Lists what waits in a board: every record of the e-mail index EMAIL.DAT
// with its text from the text store and the notices of SMW.DAT, or the posts
// of one sub, or the text of one e-mail. It only reads.
//   show_mail !<config-path> [#user] [--titles] [--text N] [--sub N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/notice_record_layout.h"
#include "common/run_values.h"
#include "common/usage_request.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/core/sub_tables.h"
#include "mailsort/delivery/email_delivery.h"
#include "common/header_record.h"
#include "mailsort/records/sub_index.h"
#include "mailsort/records/text_store.h"

namespace {

// main prints this text for both --help and --version, because it checks only that the request is
// not kNone.
const char kUsage[] =
    "show_mail: lists the e-mail and notices waiting in a board; reads only.\n"
    "\n"
    "Usage: show_mail [!config-path] [#user] [--titles] [--text N] [--sub N]\n"
    "  !config-path  the board's configuration file (default CONFIG.DAT here)\n"
    "  #user         only the e-mail and notices for that user number\n"
    "  --titles      one line per e-mail or post, without its text\n"
    "  --text N      only the text of the N-th e-mail listed (from 1)\n"
    "  --sub N       the posts of sub N (0 is the first sub of SUBS.DAT)\n"
    "                instead of the e-mail\n";

// A stored text as a terminal shows it: line ends as LF, no Ctrl-Z, the
// colour escape Ctrl-C as '^'.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // CR and Ctrl-Z are dropped, so CRLF line ends come out as LF.
    if (c == '\r' || c == '\x1A') continue;
    shown += (c == '\x03') ? '^' : c;
  }
  return shown;
}

// Lists the posts of sub, oldest first. False when the sub does not exist or
// its index cannot be read.
bool ListSubPosts(long sub, bool titles_only) {
  // The range check comes before the cast to int, so negative and too-large numbers are both
  // rejected here.
  if (sub < 0 || static_cast<unsigned long>(sub) >= CurrentMailsort().subboard_count) {
    std::fprintf(stderr, "show_mail: there is no sub %ld\n", sub);
    return false;
  }
  // The sub is selected before its index is opened. If either step fails, only the error is
  // printed.
  if (!SelectSub(static_cast<int>(sub), true) || !OpenSubIndex(false)) {
    std::fprintf(stderr, "show_mail: cannot read the index of sub %ld\n", sub);
    return false;
  }
  const std::string area = SubAreaName(static_cast<uint32_t>(sub));
  std::printf("== sub %ld \"%s\" (%s.SUB): %u post(s)\n", sub, SubName(static_cast<uint32_t>(sub)).c_str(),
              area.c_str(), SelectedPostTotal());
  // Post numbers start at 1, and the loop stops at the first header that cannot be fetched.
  for (uint32_t n = 1; n <= SelectedPostTotal(); ++n) {
    const uint8_t* bytes = GetPostHeader(n);
    if (bytes == nullptr) break;
    // Post headers are decoded with true here, while the e-mail index below uses false.
    const HeaderRecord r = DecodeHeaderRecord(bytes, true);
    std::printf("-- post %u from #%u @%u: \"%s\"\n", n, r.from_user, r.from_system, r.title.c_str());
    if (!titles_only) std::printf("%s\n", Shown(ReadStoredText(r.locator, area)).c_str());
  }
  // Only reached on success; the early returns above happen before the index is open.
  CloseSubIndex();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (FindUsageRequest(argc, argv) != UsageRequest::kNone) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  StartupArgs args;
  // Defaults: -1 lists every user, a text number of 0 lists all e-mail, and a sub of -1 means the
  // e-mail is listed instead of a sub.
  long only_user = -1;
  bool titles_only = false;
  long only_text = 0;
  long sub = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "#" is too short for this branch and goes to ParseCommonArgument. A "#" followed by
    // non-digits gives user 0.
    if (a.size() > 1 && a[0] == '#') {
      only_user = std::strtol(a.c_str() + 1, nullptr, 10);
    } else if (a == "--titles") {
      // --text and --sub take the next argument only when there is one; on the last position they
      // fall through to ParseCommonArgument.
      titles_only = true;
    } else if ((a == "--text" || a == "--sub") && i + 1 < argc) {
      (a == "--text" ? only_text : sub) = std::strtol(argv[++i], nullptr, 10);
    } else {
      ParseCommonArgument(a, &args);
    }
  }
  RunValues& run = CurrentRun();
  // Startup must succeed before any board file is read, because run's data directory is filled in
  // here.
  if (MailsortStartup(args, {}, &run, &CurrentMailsort()) != kContinue) return 1;
  // --sub replaces the e-mail and notice listing entirely.
  if (sub >= 0) return ListSubPosts(sub, titles_only) ? 0 : 1;

  const auto index = LoadTextFile(EmailIndexName(run.data_directory));
  // Integer division drops a trailing partial record, and a file that cannot be loaded gives 0
  // records.
  const size_t records = index ? index->size() / kHeaderRecordSize : 0;
  long listed = 0;
  for (size_t i = 0; i < records; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(index->data()) + i * kHeaderRecordSize;
    const HeaderRecord r = DecodeHeaderRecord(bytes, false);
    // Records whose destination user and system are both 0 are skipped and do not count toward
    // --text.
    if (r.destination_user == 0 && r.destination_system == 0) continue;
    if (only_user >= 0 && r.destination_user != only_user) continue;
    if (only_text > 0) {
      // listed counts only records that pass the user filter, so "#5 --text 2" shows user 5's
      // second e-mail.
      if (++listed != only_text) continue;
      std::printf("%s\n", Shown(ReadStoredText(r.locator, "EMAIL")).c_str());
      return 0;
    }
    std::printf("-- e-mail for #%u from #%u @%u: \"%s\"\n", r.destination_user, r.from_user,
                r.from_system, r.title.c_str());
    if (titles_only) continue;
    std::printf("%s\n", Shown(ReadStoredText(r.locator, "EMAIL")).c_str());
  }
  // Reaching this point with a text number means fewer matching e-mails than N were found.
  if (only_text > 0) {
    std::fprintf(stderr, "show_mail: there is no e-mail %ld\n", only_text);
    return 1;
  }
  const auto notices = LoadTextFile(NoticeFileName(run.data_directory));
  // Notices are listed only when no single text was asked for, since that case returns earlier.
  const size_t count = notices ? notices->size() / kNoticeRecordSize : 0;
  for (size_t i = 0; i < count; ++i) {
    const char* record = notices->data() + i * kNoticeRecordSize;
    const auto* b = reinterpret_cast<const uint8_t*>(record);
    const unsigned user = Get(b, kNoticeDestinationUser);
    if (only_user >= 0 && static_cast<long>(user) != only_user) continue;
    // The notice's text is printed from the record's first byte, stopping at a NUL or after 80
    // characters.
    std::printf("-- notice for #%u: %.80s\n", user, record);
  }
  return 0;
}
