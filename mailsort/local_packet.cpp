#include "mailsort/local_packet.h"

#include <string>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/packet_bytes.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/platform_positioned_io.h"
#include "common/packet_repair.h"
#include "common/packet_writer.h"
#include "common/repair_texts.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/message_outcome.h"
#include "mailsort/packet_window.h"
#include "mailsort/repair_reporter.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"

namespace {

// Reads the header at offset; bytes missing at the end of the file read as
// 0.
NetMessageHeader ReadHeaderOrZeros(PacketWindow* window, uint64_t offset) {
  uint8_t bytes[kHeaderSize] = {};
  PacketWindowRead(window, static_cast<int64_t>(offset), bytes, kHeaderSize);
  return DecodeHeader(bytes);
}

// Writes the processed mark into the header at offset: the header as read,
// main_type replaced, in one positioned write: write(offset, bytes) puts the
// kHeaderSize bytes at offset and returns the count written. A write that
// fails is tried once more (it overwrites bytes in place, so a full disk
// does not stop it; a passing fault may). False when the mark could not be
// written.
template <typename WriteAt>
bool WriteProcessedMark(uint64_t offset, NetMessageHeader header, WriteAt write) {
  header.main_type = kProcessedType;
  uint8_t bytes[kHeaderSize];
  EncodeHeader(header, bytes);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (write(static_cast<int64_t>(offset), bytes) == kHeaderSize) return true;
  }
  return false;
}

// The mark through the pass's window, which holds the header's bytes.
bool MarkProcessedAt(PacketWindow* window, uint64_t offset, NetMessageHeader header) {
  return WriteProcessedMark(offset, header, [window](int64_t at, const uint8_t* bytes) {
    return PacketWindowWrite(window, at, bytes, kHeaderSize);
  });
}

uint64_t FileLength(int handle) { return HandlePacket(handle).Length(); }

// The message at offset as it stands: its header, its destination list and
// its body (already read).
ReceivedMessage ReadAsReceived(PacketWindow* window, uint64_t offset,
                               const NetMessageHeader& header, const std::string& body) {
  ReceivedMessage message;
  message.header = header;
  std::string list_bytes(2ull * header.list_count, '\0');
  if (!list_bytes.empty()) {
    PacketWindowRead(window, static_cast<int64_t>(offset + kHeaderSize), list_bytes.data(),
                     list_bytes.size());
  }
  for (size_t at = 0; at + 1 < list_bytes.size(); at += 2) {
    message.list.push_back(GetU16(reinterpret_cast<const uint8_t*>(list_bytes.data()) + at));
  }
  message.body = body;
  return message;
}

}  // namespace

// As the pass's own mark, straight into the file.
bool MarkProcessedAt(int handle, uint64_t offset, NetMessageHeader header) {
  return WriteProcessedMark(offset, header, [handle](int64_t at, const uint8_t* bytes) {
    return PlatformWriteAt(handle, at, bytes, kHeaderSize);
  });
}

bool RefuseOversizedPacket(int handle) {
  const uint64_t length = FileLength(handle);
  if (length <= kLargestPacketLength) return false;
  const unsigned long long shown = length;
  ConsoleWrite(Format("LOCAL.NET too large (%llu bytes); left as it is.\n", shown));
  LogLine(Format("! LOCAL.NET too large (%llu bytes); left as it is.\r\n", shown));
  return true;
}

FirstPassResult FirstPass(int handle, DispatchState* state) {
  FirstPassResult result;
  state->messages_total = 0;
  PacketWindow window = OpenPacketWindow(handle, FileLength(handle));
  PacketWindowBytes packet(&window);
  const PacketCheck check =
      CheckPacket(&packet, MailsortRepairHooks(handle), [state](const PacketStep& step) {
        if (step.header.main_type != kProcessedType) ++state->messages_total;
        if (IsSoundStep(step)) FeedBurstTracker(&state->tracker, step.header);
      });
  result.header_reads = check.header_reads;
  result.ended_exactly = check.end == CheckEnd::kExactly;
  result.filler_not_written = check.end == CheckEnd::kFillerNotWritten;
  if (check.end == CheckEnd::kOffTheEnd) ConsoleWrite(kCheckOffTheEndText);
  return result;
}

SecondPassEnd SecondPass(int handle, DispatchState* state, std::vector<KeptMessage>* kept) {
  SecondPassEnd end = SecondPassEnd::kAllMarked;
  const uint64_t length = FileLength(handle);
  PacketWindow window = OpenPacketWindow(handle, length);
  uint64_t offset = 0;
  while (offset < length) {
    const uint64_t h_offset = offset;
    const NetMessageHeader header = ReadHeaderOrZeros(&window, h_offset);
    if (header.main_type == kMainEmailByName) {
      if (!LoadNameIndex()) return SecondPassEnd::kStopProgram;
    } else if (header.method != 0 && NameIndexLoaded()) {
      ReleaseNameIndex();
    }
    offset += kHeaderSize + 2ull * header.list_count;
    // Processed messages and fillers are never dispatched, so their bodies
    // are stepped over rather than read.
    if (header.main_type == kProcessedType) {
      offset += header.length;
      continue;
    }
    RunCounts& noted = CurrentRun().message_counts;
    noted = RunCounts{};
    if (!CanHold(static_cast<uint64_t>(header.length) + 10)) {
      BeginMessageOutcomes(h_offset, header);
      ErrorLine(header, kOutOfMemory);
      NoteOutcome({MessageOutcome::kLeave, 0, "for the next run"});
      EndMessageOutcomes(DispatchResult::kRefused);
      AddCounts(noted, &CurrentRun().counts);  // its refusal line is written
      offset += header.length;
      end = SecondPassEnd::kSomeKept;
      if (kept != nullptr) kept->push_back({h_offset, offset - h_offset, header});
      continue;
    }
    // One byte more than the body: delivery may end it with a Ctrl-Z.
    std::string body;
    body.reserve(static_cast<size_t>(header.length) + 1);
    body.resize(header.length);
    if (!body.empty()) {
      PacketWindowRead(&window, static_cast<int64_t>(offset), body.data(), body.size());
    }

    // An e-mail the too-much-mail rule will refuse is kept whole as it
    // stands here, before the dispatcher decodes or changes its body.
    ReceivedMessage as_received;
    state->as_received = nullptr;
    if (header.main_type == kMainEmail &&
        IsBlockedSender(state->tracker, header.from_user, header.from_system)) {
      as_received = ReadAsReceived(&window, h_offset, header, body);
      state->as_received = &as_received;
    }

    // What a message left for the next run appended to outbound packets is
    // taken back: the next run sends it again.
    NetMessageHeader copy = header;
    CurrentMailsort().message_offset = h_offset;
    StartAppendJournal();
    BeginMessageOutcomes(h_offset, header);
    const DispatchResult result = Dispatch(state, &copy, &body);
    EndMessageOutcomes(result);
    state->as_received = nullptr;
    body = std::string();
    if (MarksProcessed(result)) {
      EndAppendJournal();
      // What the message did counts once: when it is left, its next run
      // counts it.
      AddCounts(noted, &CurrentRun().counts);
    } else if (!TakeBackJournaledAppends()) {
      LogLine(Format("! Sent for type %u/%u from #%u @%u, which is left for the next run: "
                     "sent again then\r\n",
                     header.main_type, header.minor_type, header.from_user, header.from_system));
    }

    offset += header.length;
    if (!MarksProcessed(result)) {
      end = SecondPassEnd::kSomeKept;
      if (kept != nullptr) kept->push_back({h_offset, offset - h_offset, header});
    } else if (!MarkProcessedAt(&window, h_offset, header)) {
      // A message that is done but not marked would be done again by every
      // later message's run: the pass stops here and keeps the packet.
      LogLine(Format("! LOCAL.NET cannot be marked: type %u/%u from #%u @%u may be done "
                     "twice\r\n",
                     header.main_type, header.minor_type, header.from_user, header.from_system));
      return SecondPassEnd::kCutShort;
    }
    // Each message is marked before the board files its batch holds may be
    // let go: a crash repeats at most the message in hand.
    EndOfMessageInBatch();
  }
  return end;
}
