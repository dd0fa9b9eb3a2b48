#include "mailsort/usage_text.h"

#include "common/log_console.h"

std::string MailsortUsage() {
  return Format(
      "mailsort version %d: unpacks the inbound packet LOCAL.NET of one network,\n"
      "delivers its mail to the board's users and sends on what must travel.\n"
      "\n"
      "Usage: mailsort [!config-path] [.network]\n"
      "\n"
      "  !config-path  the board's configuration file (default CONFIG.DAT in the\n"
      "                current directory)\n"
      "  .network      index of the network in NETWORKS.DAT, 0 for the first; when\n"
      "                it is not given (or out of range): VARN_NET, else the number\n"
      "                in VARN_NET.DAT of the current directory, else 0\n"
      "  -h, --help, -?, /?\n"
      "                show this text and exit; nothing is read or written\n"
      "  --version     show the version and exit\n"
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
      "See mailsort(8) and the sysop's guide (guide.md).\n",
      kVersion);
}
