/*
 * Reads text and number fields at fixed offsets of the configuration image. Converts NETWORKS.DAT
 * records to and from NetworkRecord over their stored bytes. Also builds the fallback network
 * record and picks which network a run uses.
 */
#include "common/install_config.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_clock.h"

namespace {

std::string ImageText(const InstallConfig& config, size_t offset, size_t width) {
  return GetFixedText(config.image.data() + offset, width);
}

void PutFixedText(uint8_t* p, size_t width, const std::string& text) {
  std::memset(p, 0, width);
  // After zero filling it copies at most width - 1 bytes, so the field always ends in a NUL. For
  // example, a 20-character name in the 16-byte field keeps 15 characters.
  std::memcpy(p, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

}  // namespace

std::string ConfigTextDirectory(const InstallConfig& c) { return ImageText(c, 42, 81); }
std::string ConfigLogDirectory(const InstallConfig& c) { return ImageText(c, 123, 81); }
std::string ConfigDataDirectory(const InstallConfig& c) { return ImageText(c, 204, 81); }
std::string ConfigSysopName(const InstallConfig& c) { return ImageText(c, 836, 81); }
uint16_t ConfigSystemNumber(const InstallConfig& c) { return GetU16(c.image.data() + 954); }

NetworkRecord DecodeNetworkRecord(const uint8_t* bytes) {
  NetworkRecord r;
  // raw keeps every byte, including 88-99, so encoding writes the unused ones back unchanged.
  std::memcpy(r.raw.data(), bytes, kNetworkRecordSize);
  r.net_type = bytes[0];
  r.net_name = GetFixedText(bytes + 1, 16);
  r.net_directory = GetFixedText(bytes + 17, 69);
  r.net_system = GetU16(bytes + 86);
  return r;
}

void EncodeNetworkRecord(const NetworkRecord& r, uint8_t* bytes) {
  std::memcpy(bytes, r.raw.data(), kNetworkRecordSize);
  bytes[0] = r.net_type;
  PutFixedText(bytes + 1, 16, r.net_name);
  PutFixedText(bytes + 17, 69, r.net_directory);
  PutU16(bytes + 86, r.net_system);
}

NetworkRecord BuiltInNetworkRecord(const InstallConfig& config) {
  NetworkRecord r;
  r.net_name = "VARNnet";
  r.net_directory = ConfigDataDirectory(config);
  r.net_system = ConfigSystemNumber(config);
  uint8_t bytes[kNetworkRecordSize];
  EncodeNetworkRecord(r, bytes);
  // Going through the bytes fills raw to match the fields and cuts the directory to 68 characters.
  return DecodeNetworkRecord(bytes);
}

int SelectNetwork(int argument, int count) {
  if (argument >= 0 && argument < count) return argument;
  if (const auto value = GetEnvironment("VARN_NET")) {
    // The value is cut to a signed 16-bit number before the range check. A set but out-of-range
    // value gives 0 without reading the file.
    const int n = static_cast<int16_t>(ReadDecimal(value->c_str()));
    return n >= 0 && n < count ? n : 0;
  }
  const int handle = ReadOnlyOpen(NetworkSelectionName(""));
  if (handle >= 1) {
    char text[11] = {};
    const int64_t got = PlatformRead(handle, text, 10);
    CloseFile(handle);
    // At most 10 bytes are read, and a failed read leaves an empty text.
    text[got > 0 ? got : 0] = '\0';
    const int n = static_cast<int16_t>(ReadDecimal(text));
    if (n >= 0 && n < count) return n;
  }
  return 0;
}
