// The 24-byte message header: decoding and encoding give back the same bytes,
// the span is the header, list and body, and the plausibility test keeps the
// bounds the packet walk relies on, also once a message is marked processed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/message_types.h"
#include "common/net_message.h"
#include "fuzz/fuzz_support.h"
#include "common/packet_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  const NetMessageHeader header = DecodeHeader(data);
  uint8_t again[kHeaderSize];
  EncodeHeader(header, again);
  fuzzing::Check(std::memcmp(again, data, kHeaderSize) == 0, "encode(decode(b)) == b");
  fuzzing::Check(MessageSpan(header) == static_cast<uint32_t>(kHeaderSize + 2u * header.list_count +
                                                              header.length),
                 "the span is header, list and body");

  if (!IsHeaderValid(header)) return 0;
  fuzzing::Check(header.list_count <= 4096, "a plausible list is at most 4096 systems");
  if (header.main_type != kProcessedType) {
    fuzzing::Check(header.length <= 32767, "a plausible body is at most 32767 bytes");
    fuzzing::Check(header.main_type >= kLowestMainType && header.main_type <= kHighestMainType,
                   "a plausible type is 1 to 64");
  }
  NetMessageHeader marked = header;
  marked.main_type = kProcessedType;
  fuzzing::Check(IsHeaderValid(marked), "a plausible message stays plausible once processed");
  return 0;
}
