/*
 * Reads, upgrades and counts runs in the status record, reading and writing whole images from
 * offset 0. LoadStatusRecord reads read-only and, only when the version differs, reopens with
 * ShareOpen, re-reads, upgrades and writes back. CountRunInStatus does its own read, change and
 * write.
 */
#include "meshcalc/analyzer_status.h"

#include "common/file_routines.h"

namespace {

void ReadImage(int handle, StatusImage* image) {
  // Zeroing first means a short file leaves the bytes past its end as 0 in the image.
  image->fill(0);
  PlatformSeek(handle, 0, 0);
  PlatformRead(handle, image->data(), image->size());
}

void WriteImage(int handle, const StatusImage& image) {
  PlatformSeek(handle, 0, 0);
  PlatformWrite(handle, image.data(), image.size());
}

}  // namespace

void UpgradeStatusImage(StatusImage* image, float bias) {
  uint8_t* p = image->data();
  if (Get(p, kStatusNetworkVersion) < kStatusCurrentVersion) {
    Put(p, kStatusBias, bias);
    Put(p, kStatusConnectListStamp, 0);
    Put(p, kStatusSystemListStamp, 0);
  }
  Put(p, kStatusUpgradeMark, kStatusUpgradeMarkValue);
  Put(p, kStatusNetworkVersion, kStatusCurrentVersion);
}

bool LoadStatusRecord(const std::string& path, float bias, StatusImage* image) {
  int handle = ReadOnlyOpen(path);
  if (handle < 1) return false;
  ReadImage(handle, image);
  if (StatusVersion(*image) != kStatusCurrentVersion) {
    CloseFile(handle);
    handle = ShareOpen(path, ShareExtra::kExisting);
    if (handle >= 1) {
      ReadImage(handle, image);
      UpgradeStatusImage(image, bias);
      WriteImage(handle, *image);
    }
  }
  CloseFile(handle);
  return true;
}

void CountRunInStatus(const std::string& path) {
  const int handle = ShareOpen(path, ShareExtra::kExisting);
  if (handle < 1) return;
  StatusImage image;
  ReadImage(handle, &image);
  // The counter is one byte, so 255 wraps to 0.
  Put(image.data(), kStatusNetworkChangeCounter,
      static_cast<uint8_t>(Get(image.data(), kStatusNetworkChangeCounter) + 1));
  WriteImage(handle, image);
  CloseFile(handle);
}
