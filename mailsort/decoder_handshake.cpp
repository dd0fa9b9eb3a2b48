/*
 * Builds and checks the decoder handshake. Settings come from VARN_HANDSHAKE or the defaults.
 * HandshakeArgument and HandshakeRequest give the argument and the file bytes prepared before the
 * decoder runs. HandshakeAnswered checks the file afterwards against ExpectedHandshakeWord.
 * AnswerHandshake performs the decoder's side on the same bytes, so an answer is accepted only
 * when both sides use the same offset mask, answer mask and answer character.
 */
#include "mailsort/decoder_handshake.h"

#include <cstdlib>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_clock.h"

namespace {

// One to four hex digits of either case are accepted, so the value always fits 16 bits. An empty
// or longer text, or any other character, fails without touching *value.
bool ParseHex16(const std::string& text, uint16_t* value) {
  if (text.empty() || text.size() > 4) return false;
  uint32_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<uint32_t>(digit);
  }
  *value = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

std::optional<HandshakeSettings> ParseHandshakeSettings(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos
                                                                   : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Empty fields are kept by the split, so "ABC:Q::1:2" still has five parts and then fails on the
  // empty mask.
  if (parts.size() != 5 || parts[0].size() != 3 || parts[1].size() != 1) return std::nullopt;
  HandshakeSettings s;
  s.marker = parts[0];
  s.answer = parts[1][0];
  if (!ParseHex16(parts[2], &s.offset_mask) || !ParseHex16(parts[3], &s.segment_mask) ||
      !ParseHex16(parts[4], &s.answer_mask)) {
    return std::nullopt;
  }
  return s;
}

HandshakeSettings CurrentHandshakeSettings() {
  // A set but malformed variable falls back to all the defaults, not field by field.
  if (const auto text = GetEnvironment("VARN_HANDSHAKE")) {
    if (const auto parsed = ParseHandshakeSettings(*text)) return *parsed;
  }
  return HandshakeSettings{};
}

std::string HandshakeArgument(const HandshakeSettings& s) {
  // With the defaults this is 4 ^ 0x5A3C = 0x5A38 and 0 ^ 0xC35A = 0xC35A, giving "!5A38C35A".
  const unsigned offset = kHandshakeWordOffset ^ s.offset_mask;
  const unsigned segment = 0u ^ s.segment_mask;
  return Format("!%04X%04X", offset, segment);
}

std::string HandshakeFilePath(const std::string& directory) {
  return DecoderHandshakeName(directory);
}

std::string HandshakeRequest(const HandshakeSettings& s) {
  uint8_t bytes[kHandshakeFileSize] = {};
  for (size_t i = 0; i < 3; ++i) bytes[kReplyAreaOffset + i] = static_cast<uint8_t>(s.marker[i]);
  PutU16(bytes + kHandshakeWordOffset, static_cast<uint16_t>(~kReplyAreaOffset));
  return std::string(reinterpret_cast<const char*>(bytes), kHandshakeFileSize);
}

uint16_t ExpectedHandshakeWord(const HandshakeSettings& s) {
  return static_cast<uint16_t>(static_cast<uint16_t>(~kReplyAreaOffset) ^ s.answer_mask);
}

bool HandshakeAnswered(const std::string& bytes, const HandshakeSettings& s) {
  if (bytes.size() < kHandshakeFileSize) return false;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  return b[kReplyAreaOffset] == static_cast<uint8_t>(s.answer) &&
         GetU16(b + kHandshakeWordOffset) == ExpectedHandshakeWord(s);
}

bool AnswerHandshake(const std::string& argument, const HandshakeSettings& s,
                     std::string* bytes) {
  uint16_t offset_group = 0;
  if (argument.size() != 9 || argument[0] != '!' ||
      !ParseHex16(argument.substr(1, 4), &offset_group)) {
    return false;
  }
  // Undoing the offset mask gives the word's position: 0x5A38 ^ 0x5A3C = 4 with the defaults. Any
  // other offset mask points elsewhere.
  const size_t word_offset = static_cast<uint16_t>(offset_group ^ s.offset_mask);
  if (word_offset + 2 > bytes->size()) return false;
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes->data());
  const uint16_t word = GetU16(b + word_offset);
  // The word's complement is the reply offset (0xFFFF gives 0); the answer goes there and the word
  // is masked with answer_mask.
  const size_t reply_offset = static_cast<uint16_t>(~word);
  if (reply_offset >= bytes->size()) return false;
  b[reply_offset] = static_cast<uint8_t>(s.answer);
  PutU16(b + word_offset, static_cast<uint16_t>(word ^ s.answer_mask));
  return true;
}
