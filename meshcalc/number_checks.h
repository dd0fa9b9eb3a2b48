// Checks of the system numbers that other files of the board name: the
// hosts in SUBS.XTR (data directory) and every number of the N*.NET files
// (network directory). A number passes when FindRoutedNode finds it; each
// one that fails adds one report line and sets the problems flag.
#ifndef NETMAIL_MESHCALC_NUMBER_CHECKS_H_
#define NETMAIL_MESHCALC_NUMBER_CHECKS_H_

#include <string>

#include "meshcalc/model/network_model.h"
#include "meshcalc/report_buffer.h"
#include "meshcalc/report_sections.h"

// Runs both checks, appending their lines to buffer.
void CheckSystemNumbers(NetworkModel* model, const ReportPlaces& places,
                        ReportBuffer* buffer, bool* problems);

// Scans one N*.NET text. Plain form: every decimal number is checked.
// Typed form (NNALL.NET): the first number of a line is the sub type, the
// second the host that is checked, the rest are ignored.
void CheckNumberFile(NetworkModel* model, const std::string& text,
                     const std::string& file_name, bool typed,
                     ReportBuffer* buffer, bool* problems);

#endif  // NETMAIL_MESHCALC_NUMBER_CHECKS_H_
