// One system of the network as meshcalc holds it, and its 68-byte image in
// BBSDATA.NET.
//
// NodeRecord, 68 bytes, little-endian, no padding:
//
//   offset width  field   meaning
//   0      u16    system  system number; 0xFFFF marks a record deleted by a
//                         "." token while a part is merged (never kept)
//   2      13     phone   phone text, at most 12 characters, NUL-terminated
//   15     40     name    system name, at most 39 characters, NUL-terminated
//   55     u8     group   group (part number modulo 256, or a ":" token)
//   56     u16    speed   modem speed, low 16 bits (115200 is 49664)
//   58     u16    flags   modifier bits (kFlag... below)
//   60     i16    route   first hop towards the system; -1 none
//   62     i16    hops    links on the route; 0 here, 10000 without route
//   64     f32    cost    dollars per kilobyte; 10000.0 without route in cost
//                         mode, 0 for this system and in group mode
//
// The record is written byte for byte as the other programs of the board
// read it, so the text fields keep their widths: bytes after the text's NUL
// are zero.
#ifndef NETMAIL_MESHCALC_MODEL_NODE_RECORD_H_
#define NETMAIL_MESHCALC_MODEL_NODE_RECORD_H_

#include <cstdint>

inline constexpr int kNodeRecordSize = 68;
inline constexpr uint16_t kDeletedSystem = 0xFFFF;
inline constexpr int16_t kNoRoute = -1;
inline constexpr int16_t kUnreachedHops = 10000;
inline constexpr float kUnreachedCost = 10000.0f;

// Modifier bits of the system list, one per modifier character.
inline constexpr uint16_t kFlagBackslash = 0x0001;  // '\'
inline constexpr uint16_t kFlagBar = 0x0002;        // '|' speed class 19200
inline constexpr uint16_t kFlagLess = 0x0004;       // '<' speed class 9600
inline constexpr uint16_t kFlagGreater = 0x0008;    // '>' speed class 9600
inline constexpr uint16_t kFlagCaret = 0x0010;      // '^' area coordinator
inline constexpr uint16_t kFlagBang = 0x0020;       // '!' speed class 9600
inline constexpr uint16_t kFlagDollar = 0x0040;     // '$'
inline constexpr uint16_t kFlagEquals = 0x0080;     // '='
inline constexpr uint16_t kFlagPercent = 0x0100;    // '%' group coordinator
inline constexpr uint16_t kFlagAmpersand = 0x0200;  // '&' network coordinator
inline constexpr uint16_t kFlagSlash = 0x0400;      // '/' speed class 9600
inline constexpr uint16_t kFlagPlus = 0x0800;       // '+' preferred hop
inline constexpr uint16_t kFlagQuestion = 0x1000;   // '?'
inline constexpr uint16_t kFlagUnderscore = 0x2000; // '_' never a hop
inline constexpr uint16_t kFlagTilde = 0x4000;      // '~'

struct NodeRecord {
  uint16_t system = 0;
  char phone[13] = {};
  char name[40] = {};
  uint8_t group = 0;
  uint16_t speed = 0;
  uint16_t flags = 0;
  int16_t route = 0;
  int16_t hops = 0;
  float cost = 0.0f;
};

// The flag bit of a system list modifier character, or 0 for any other.
uint16_t SystemFlagOf(char c);

// Writes the 68 bytes of record into out.
void EncodeNodeRecord(const NodeRecord& record, uint8_t* out);

// Reads a record from 68 bytes; the texts are cut at their widths.
NodeRecord DecodeNodeRecord(const uint8_t* bytes);

#endif  // NETMAIL_MESHCALC_MODEL_NODE_RECORD_H_
