#include "mailsort/body_decoding.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/decoder_handshake.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/run_program.h"

namespace {

void WriteFile(const std::string& path, const char* bytes, size_t count) {
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return;
  if (count > 0) PlatformWrite(handle, bytes, count);
  CloseFile(handle);
}

std::string ReadSmallFile(const std::string& path) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return "";
  std::string bytes(kHandshakeFileSize, '\0');
  const int64_t got = PlatformRead(handle, bytes.data(), bytes.size());
  CloseFile(handle);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

}  // namespace

std::string DecoderTempPath(const std::string& directory) { return DecoderTempName(directory); }

bool DecodeBody(NetMessageHeader* header, std::string* body) {
  const std::string& directory = CurrentRun().network_directory;
  const std::string temp_path = DecoderTempPath(directory);
  const std::string handshake_path = HandshakeFilePath(directory);
  const std::string command = Format("DE%u %s", header->method, temp_path.c_str());

  WriteFile(temp_path, body->data(), body->size());
  body->clear();
  body->shrink_to_fit();

  const bool handshake = header->method == 1;
  HandshakeSettings settings;
  if (handshake) {
    settings = CurrentHandshakeSettings();
    const std::string request = HandshakeRequest(settings);
    WriteFile(handshake_path, request.data(), request.size());
  }

  const int status = RunProgram(command, header->method);
  const bool answered = !handshake || HandshakeAnswered(ReadSmallFile(handshake_path), settings);
  if (handshake) PlatformDelete(handshake_path);
  if (status < 0) {
    PlatformDelete(temp_path);
    ErrorLine(*header, kDecoderNotRun);
    return false;
  }
  if (!answered) {
    PlatformDelete(temp_path);
    ErrorLine(*header, kBadMethod);
    return false;
  }

  const int handle = ReadOnlyOpen(temp_path);
  if (handle < 1) {
    ErrorLine(*header, kBadMethod);
    return false;
  }
  const int64_t length = PlatformLength(handle);
  header->length = static_cast<uint32_t>(length > 0 ? length : 0);
  if (length < 0 || !CanHold(static_cast<uint64_t>(length) + 20)) {
    CloseFile(handle);
    PlatformDelete(temp_path);
    ErrorLine(*header, kOutOfMemory);
    return false;
  }
  body->assign(static_cast<size_t>(length), '\0');
  const int64_t got = body->empty() ? 0 : PlatformRead(handle, body->data(), body->size());
  body->resize(got > 0 ? static_cast<size_t>(got) : 0);
  header->length = static_cast<uint32_t>(body->size());
  CloseFile(handle);
  PlatformDelete(temp_path);
  return true;
}
