// Lists the e-mail waiting in a board: every record of the e-mail index
// EMAIL.DAT with its text from the text store, and the notices of SMW.DAT.
// It only reads.
//   show_mail !<config-path> [#user] [--titles]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "common/usage_request.h"
#include "mailsort/core/mailsort_startup.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/delivery/header_record.h"
#include "mailsort/delivery/text_store.h"

namespace {

const char kUsage[] =
    "show_mail: lists the e-mail and notices waiting in a board; reads only.\n"
    "\n"
    "Usage: show_mail [!config-path] [#user] [--titles]\n"
    "  !config-path  the board's configuration file (default CONFIG.DAT here)\n"
    "  #user         only the e-mail and notices for that user number\n"
    "  --titles      one line per e-mail, without its text\n";

}  // namespace

int main(int argc, char** argv) {
  if (FindUsageRequest(argc, argv) != UsageRequest::kNone) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  StartupArgs args;
  long only_user = -1;
  bool titles_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() > 1 && a[0] == '#') {
      only_user = std::strtol(a.c_str() + 1, nullptr, 10);
    } else if (a == "--titles") {
      titles_only = true;
    } else {
      ParseCommonArgument(a, &args);
    }
  }
  RunValues& run = CurrentRun();
  if (MailsortStartup(args, {}, &run, &CurrentMailsort()) != kContinue) return 1;

  const auto index = LoadTextFile(EmailIndexName(run.data_directory));
  const size_t records = index ? index->size() / kHeaderRecordSize : 0;
  for (size_t i = 0; i < records; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(index->data()) + i * kHeaderRecordSize;
    const HeaderRecord r = DecodeHeaderRecord(bytes, false);
    if (r.destination_user == 0 && r.destination_system == 0) continue;
    if (only_user >= 0 && r.destination_user != only_user) continue;
    std::printf("-- e-mail for #%u from #%u @%u: \"%s\"\n", r.destination_user, r.from_user,
                r.from_system, r.title.c_str());
    if (titles_only) continue;
    std::string text = ReadStoredText(r.locator, "EMAIL");
    std::string shown;
    for (char c : text) {
      if (c == '\r' || c == '\x1A') continue;
      shown += (c == '\x03') ? '^' : c;
    }
    std::printf("%s\n", shown.c_str());
  }
  const auto notices = LoadTextFile(NoticeFileName(run.data_directory));
  const size_t count = notices ? notices->size() / kNoticeRecordSize : 0;
  for (size_t i = 0; i < count; ++i) {
    const char* record = notices->data() + i * kNoticeRecordSize;
    const auto* b = reinterpret_cast<const uint8_t*>(record);
    if (only_user >= 0 && (b[83] | (b[84] << 8)) != only_user) continue;
    std::printf("-- notice for #%u: %.80s\n", b[83] | (b[84] << 8), record);
  }
  return 0;
}
