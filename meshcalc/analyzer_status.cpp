#include "meshcalc/analyzer_status.h"

#include "common/byte_order.h"
#include "common/file_routines.h"

namespace {

void ReadImage(int handle, StatusImage* image) {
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
  if (GetU16(p + 102) < kStatusVersion) {
    PutF32(p + 104, bias);
    PutU32(p + 108, 0);
    PutU32(p + 112, 0);
  }
  PutF32(p + 116, 3.0f);
  PutU16(p + 102, kStatusVersion);
}

bool LoadStatusRecord(const std::string& path, float bias, StatusImage* image) {
  int handle = ReadOnlyOpen(path);
  if (handle < 1) return false;
  ReadImage(handle, image);
  if (StatusVersion(*image) != kStatusVersion) {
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
  image[66] = static_cast<uint8_t>(image[66] + 1);
  WriteImage(handle, image);
  CloseFile(handle);
}
