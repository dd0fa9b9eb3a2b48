// The values one run works with, fixed at start-up and read by everything
// after it. One record per process, reached through CurrentRun().
#ifndef NETMAIL_COMMON_RUN_VALUES_H_
#define NETMAIL_COMMON_RUN_VALUES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/install_config.h"
#include "common/run_counts.h"
#include "common/status_layout.h"
#include "common/user_record_layout.h"

struct RunValues {
  InstallConfig config;
  std::vector<NetworkRecord> networks;

  int network_index = 0;
  std::string network_name;
  std::string network_directory;
  uint16_t this_system = 0;
  uint8_t network_type = 0;

  std::string text_directory;
  std::string log_directory;
  std::string data_directory;
  std::string sysop_name;

  uint16_t user_record_length = kDefaultUserRecordLength;
  uint16_t waiting_mail_offset = kDefaultWaitingMailOffset;
  uint16_t user_status_offset = kDefaultUserStatusOffset;
  uint16_t notice_flags_setting = 0;  // CONFIG.DAT 5621 as stored

  // The instance number of this copy of mailsort (1 to 999); it names the
  // spool packet P1-2.iii that SendMessage appends to.
  int instance = 1;

  // A dry run (mailsort --dry-run) works on a private copy of the
  // installation: it starts no separate program and leaves no trace of
  // itself in the installation (no run ledger line either).
  bool dry_run = false;
  // Set once the configuration is read: from then on the log directory is
  // known, and a run ends with its line in the run ledger.
  bool configured = false;

  // What the run did so far. Outcomes of the message in hand are noted in
  // message_counts; the frame adds them to counts once the message is marked
  // processed, and drops them when it is left for the next run (whose run
  // counts it then).
  RunCounts counts;
  RunCounts message_counts;
};

RunValues& CurrentRun();

#endif  // NETMAIL_COMMON_RUN_VALUES_H_
