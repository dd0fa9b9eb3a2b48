// The demo's stand-in for a network's method-1 decoder: answers mailsort's
// handshake and leaves the body as it is. A real network's decoder checks
// that the coordinator signed the message; this one checks nothing and
// belongs only to the demo's sample board.
//   DE1 <body file> <handshake argument>
#include <string>

#include "common/testing/installation.h"
#include "mailsort/decoder_handshake.h"

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string body_path = argv[1];
  const std::string directory = body_path.substr(0, body_path.rfind('/') + 1);
  const std::string handshake_path = HandshakeFilePath(directory);
  std::string handshake = testing_support::ReadWholeFile(handshake_path);
  if (!AnswerHandshake(argv[argc - 1], CurrentHandshakeSettings(), &handshake)) return 1;
  testing_support::WriteWholeFile(handshake_path, handshake);
  return 0;
}
