/*
 * Assembles mailsort's help text: what the program does, its command line and options, the
 * environment variables it describes and its exit statuses.
 */
#include "mailsort/usage_text.h"

#include "common/log_console.h"
#include "common/usage_request.h"

std::string MailsortUsage() {
  // Only the opening block goes through Format, which fills %d with kVersion. The shared argument
  // and request texts are joined after it with +, so any % in them is printed as it stands.
  return Format(
      "mailsort version %d: unpacks the inbound packet LOCAL.NET of one network,\n"
      "delivers its mail to the board's users and sends on what must travel.\n"
      "\n"
      "Usage: mailsort [!config-path] [.network] [--dry-run | -n]\n"
      "\n",
      kVersion) +
      kStartupArgumentsUsage +
      "  --dry-run, -n runs on a private copy of the board's directories and prints\n"
      "                what each message would come to and the log lines the run\n"
      "                would write; changes nothing and starts no program; exits\n"
      "                with the status the run would end with\n" +
      kUsageRequestsUsage +
      "Any other argument is ignored.\n"
      "\n"
      "Environment:\n"
      "  VARN_NET        network index (see .network)\n"
      "  VARN_INSTANCE   instance number 1 to 999 for copies that run at once;\n"
      "                  when it or VARN_NODE is set the status record is shared\n"
      "  VARN_HANDSHAKE  decoder handshake setting MARKER:ANSWER:OFFMASK:SEGMASK:ANSMASK\n"
      "\n"
      "Exit status: 0 after a run, and when a required file is missing (the\n"
      "console names it); 255 when memory runs out at start-up.\n"
      "\n"
      "See mailsort(8) and the sysop's guide (guide.md).\n";
}
