// meshcalc's use of the board's status record STATUS.DAT, laid out as
// common/status_layout.h describes. meshcalc reads the version and the
// routing bias, upgrades a record of another version (bias, stamps, the
// 3.0 mark) and adds 1 (mod 256) to the network change counter at the end of
// a run. Every other byte belongs to other programs and is carried unchanged.
#ifndef NETMAIL_MESHCALC_ANALYZER_STATUS_H_
#define NETMAIL_MESHCALC_ANALYZER_STATUS_H_

#include <cstdint>
#include <string>

#include "common/status_layout.h"

// Brings a record of another version to version 35: a version below 35
// takes bias at 104 and zeros at 108..115; every version gets 3.0 at 116.
void UpgradeStatusImage(StatusImage* image, float bias);

// Reads the status record at path (deny-write). When its version is not
// 35, reopens it with ShareOpen, reads it again, upgrades and writes it
// back. Returns false when the file cannot be opened for reading; otherwise
// *image holds the record as it now stands.
bool LoadStatusRecord(const std::string& path, float bias, StatusImage* image);

// Adds 1 to the change counter of the record at path (re-read through
// ShareOpen). Nothing is written when it cannot be opened.
void CountRunInStatus(const std::string& path);

inline float StatusBias(const StatusImage& image) { return Get(image.data(), kStatusBias); }
inline uint16_t StatusVersion(const StatusImage& image) {
  return Get(image.data(), kStatusNetworkVersion);
}

#endif  // NETMAIL_MESHCALC_ANALYZER_STATUS_H_
