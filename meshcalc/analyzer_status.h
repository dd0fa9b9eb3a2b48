// meshcalc's fields of the board's 151-byte status record STATUS.DAT:
//
//   offset width  use
//   66     u8     network change counter, +1 (mod 256) at the end of a run
//   102    u16    network version of the record; meshcalc's own is 35
//   104    f32    routing bias in dollars per kilobyte per hop
//   108    u32    update stamp of the connection list (0 on upgrade < 35)
//   112    u32    update stamp of the system list (0 on upgrade < 35)
//   116    f32    3.0 (bytes 00 00 40 40) stored on every upgrade
//
// Every other byte belongs to other programs and is carried unchanged.
#ifndef NETMAIL_MESHCALC_ANALYZER_STATUS_H_
#define NETMAIL_MESHCALC_ANALYZER_STATUS_H_

#include <array>
#include <cstdint>
#include <string>

#include "common/byte_order.h"
#include "common/run_values.h"

using StatusImage = std::array<uint8_t, kStatusRecordSize>;

inline constexpr uint16_t kStatusVersion = 35;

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

inline float StatusBias(const StatusImage& image) { return GetF32(image.data() + 104); }
inline uint16_t StatusVersion(const StatusImage& image) { return GetU16(image.data() + 102); }

#endif  // NETMAIL_MESHCALC_ANALYZER_STATUS_H_
