// Little-endian field access for the binary records the system shares with
// the board and the network. Records are always encoded and decoded field by
// field through these helpers; nothing relies on struct layout or host order.
#ifndef NETMAIL_COMMON_BYTE_ORDER_H_
#define NETMAIL_COMMON_BYTE_ORDER_H_

#include <cstdint>
#include <cstring>
#include <string>

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// IEEE single precision, stored little-endian.
inline float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline void PutF32(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

// Reads a NUL-terminated text from a fixed-width field; stops at the field end
// when no NUL is present.
inline std::string GetFixedText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

#endif  // NETMAIL_COMMON_BYTE_ORDER_H_
