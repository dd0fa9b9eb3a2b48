// What `meshcalc --help` prints.
#ifndef NETMAIL_MESHCALC_USAGE_TEXT_H_
#define NETMAIL_MESHCALC_USAGE_TEXT_H_

#include <string>

std::string MeshcalcUsage();

#endif  // NETMAIL_MESHCALC_USAGE_TEXT_H_
