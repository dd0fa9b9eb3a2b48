// The answer a method-1 decoder must give before its output is trusted.
//
// Before the decoder runs, mailsort writes the handshake file "tempde.hsk"
// into the network directory, 6 bytes:
//   0  4 bytes  reply area: the 3-character marker and a NUL
//   4  u16      handshake word: the one's complement of the reply area's
//               offset, i.e. 0xFFFF
// and passes the decoder the argument "!%04.4X%04.4X" of (4 XOR offset
// mask) and (0 XOR segment mask). A decoder that knows the masks finds the
// word at the first group XOR offset mask, writes the answer character at
// the offset the word's complement gives, and stores word XOR answer mask
// back into the word. mailsort accepts the decoding only when both changes
// are there.
//
// The five values are a setting: built-in defaults, replaced as a whole by
// VARN_HANDSHAKE="MARKER:ANSWER:OFFMASK:SEGMASK:ANSMASK" (masks in hex).
// mailsort and the decoders read the same variable.
#ifndef NETMAIL_MAILSORT_DECODER_HANDSHAKE_H_
#define NETMAIL_MAILSORT_DECODER_HANDSHAKE_H_

#include <cstdint>
#include <optional>
#include <string>

struct HandshakeSettings {
  std::string marker = "NET";  // exactly 3 characters
  char answer = 'Y';
  uint16_t offset_mask = 0x5A3C;
  uint16_t segment_mask = 0xC35A;
  uint16_t answer_mask = 0x7E81;
};

inline constexpr uint16_t kReplyAreaOffset = 0;
inline constexpr uint16_t kHandshakeWordOffset = 4;
inline constexpr size_t kHandshakeFileSize = 6;

// The settings from a VARN_HANDSHAKE text; nothing when it is malformed.
std::optional<HandshakeSettings> ParseHandshakeSettings(const std::string& text);

// The defaults, or VARN_HANDSHAKE when it is set and well-formed.
HandshakeSettings CurrentHandshakeSettings();

// "!%04.4X%04.4X" of the word's offset and segment under the masks.
std::string HandshakeArgument(const HandshakeSettings& settings);

// "%stempde.hsk" in directory.
std::string HandshakeFilePath(const std::string& directory);

// The 6 bytes mailsort writes before the run, and the answer it expects.
std::string HandshakeRequest(const HandshakeSettings& settings);
uint16_t ExpectedHandshakeWord(const HandshakeSettings& settings);

// True when the file's bytes carry the decoder's answer.
bool HandshakeAnswered(const std::string& bytes, const HandshakeSettings& settings);

// Decoder side: answers the request in bytes as a decoder does, using the
// argument it received. Returns false when the argument or bytes do not fit.
bool AnswerHandshake(const std::string& argument, const HandshakeSettings& settings,
                     std::string* bytes);

#endif  // NETMAIL_MAILSORT_DECODER_HANDSHAKE_H_
