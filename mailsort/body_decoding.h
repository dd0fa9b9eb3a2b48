// The decoding step of the dispatcher: an encoded body (method N != 0) goes
// through the decoder program DEN, which rewrites the temporary file
// "%stempde.xxx" of the network directory in place. Method-1 decoders must
// also answer the handshake (decoder_handshake.h).
#ifndef NETMAIL_MAILSORT_BODY_DECODING_H_
#define NETMAIL_MAILSORT_BODY_DECODING_H_

#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// "%stempde.xxx" in directory.
std::string DecoderTempPath(const std::string& directory);

// Runs "DE%u <temp path>" for header->method and replaces *body with the
// decoded bytes and header->length with their count; method stays as it
// was (kDone). When the decoder fails, writes refusal code 2 (decoder could
// not be run), 3 (handshake not answered, or no output) or 8 (decoded body
// too large to hold) and returns kRefused. When the body cannot be handed to
// the decoder (the temporary or handshake file cannot be written: a full
// disk, no permission) or its output cannot be read whole, the decoder is
// not to blame: kNotNow with its "!" line, and the next run decodes the
// message again. *body is empty unless kDone. The temporary and handshake
// files are deleted on every outcome.
DispatchResult DecodeBody(NetMessageHeader* header, std::string* body);

#endif  // NETMAIL_MAILSORT_BODY_DECODING_H_
