// A method-1 decoder for tests: answers the handshake in the file beside
// the one it was given (argv[1], handshake argument argv[2]) and decodes the
// body by reversing its bytes. Records its command line.
#include <algorithm>
#include <string>

#include "mailsort/decoder_handshake.h"
#include "mailsort/tests/programs/test_program_support.h"

int main(int argc, char** argv) {
  RecordCommandLine(argc, argv);
  if (argc < 3) return 1;
  const std::string body_path = argv[1];
  const std::string directory = body_path.substr(0, body_path.rfind('/') + 1);
  const std::string handshake_path = HandshakeFilePath(directory);
  std::string handshake = ReadFileBytes(handshake_path);
  if (!AnswerHandshake(argv[argc - 1], CurrentHandshakeSettings(), &handshake)) return 1;
  WriteFileBytes(handshake_path, handshake);
  std::string body = ReadFileBytes(body_path);
  std::reverse(body.begin(), body.end());
  WriteFileBytes(body_path, body);
  return 0;
}
