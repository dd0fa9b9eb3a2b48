#include "mailsort/body_decoding.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/decoder_handshake.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/message_outcome.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/run_program.h"

namespace {

// Writes bytes as the whole content of the file name in directory, for the
// decoder to read. Returns "" when done, else the cause of a failure (the
// file cannot be opened, or not written whole: a full disk); a file cut
// short is removed.
std::string HandOver(const std::string& directory, const std::string& name,
                     const std::string& bytes) {
  const std::string path = directory + name;
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return "cannot open " + name;
  const uint32_t count = static_cast<uint32_t>(bytes.size());
  const bool written =
      count == 0 || BlockTransfer(handle, const_cast<char*>(bytes.data()), 1, count, true) == count;
  CloseFile(handle);
  if (written) return "";
  PlatformDelete(path);
  return "cannot write " + name;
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

DispatchResult DecodeBody(NetMessageHeader* header, std::string* body) {
  // What a decoder makes of the body cannot be known without running it,
  // and a dry run runs no program: the message goes no further.
  if (CurrentRun().dry_run) {
    NoteOutcome({MessageOutcome::kNotRun, 0,
                 Format("decoder DE%u; what happens next depends on its output",
                        header->method)});
    return DispatchResult::kRefused;
  }
  const std::string& directory = CurrentRun().network_directory;
  const std::string temp_path = DecoderTempPath(directory);
  const std::string handshake_path = HandshakeFilePath(directory);
  const std::string command = Format("DE%u %s", header->method, temp_path.c_str());

  // A body that cannot be handed to its decoder (no room on the disk, no
  // permission) is not the decoder's failure: the message waits, unmarked,
  // for a run that can write the files.
  const std::string not_handed = HandOver(directory, DecoderTempName(""), *body);
  body->clear();
  body->shrink_to_fit();
  if (!not_handed.empty()) return NotNow(*header, not_handed);

  const bool handshake = header->method == 1;
  HandshakeSettings settings;
  if (handshake) {
    settings = CurrentHandshakeSettings();
    const std::string no_request =
        HandOver(directory, DecoderHandshakeName(""), HandshakeRequest(settings));
    if (!no_request.empty()) {
      PlatformDelete(temp_path);
      return NotNow(*header, no_request);
    }
  }

  const int status = RunProgram(command, header->method);
  const bool answered = !handshake || HandshakeAnswered(ReadSmallFile(handshake_path), settings);
  if (handshake) PlatformDelete(handshake_path);
  if (status < 0) {
    PlatformDelete(temp_path);
    ErrorLine(*header, kDecoderNotRun);
    return DispatchResult::kRefused;
  }
  if (!answered) {
    PlatformDelete(temp_path);
    ErrorLine(*header, kBadMethod);
    return DispatchResult::kRefused;
  }

  const int handle = ReadOnlyOpen(temp_path);
  if (handle < 1) {
    ErrorLine(*header, kBadMethod);
    return DispatchResult::kRefused;
  }
  const int64_t length = PlatformLength(handle);
  header->length = static_cast<uint32_t>(length > 0 ? length : 0);
  if (length < 0 || !CanHold(static_cast<uint64_t>(length) + 20)) {
    CloseFile(handle);
    PlatformDelete(temp_path);
    ErrorLine(*header, kOutOfMemory);
    return DispatchResult::kRefused;
  }
  body->assign(static_cast<size_t>(length), '\0');
  const int64_t got = body->empty() ? 0 : PlatformRead(handle, body->data(), body->size());
  CloseFile(handle);
  PlatformDelete(temp_path);
  // A decoded body read short would be handled cut; the next run decodes
  // the message again.
  if (got != length) {
    body->clear();
    return NotNow(*header, "cannot read " + DecoderTempName(""));
  }
  header->length = static_cast<uint32_t>(body->size());
  return DispatchResult::kDone;
}
