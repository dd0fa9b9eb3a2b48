#include "common/packet_repair.h"

#include <algorithm>
#include <vector>

#include "common/platform_clock.h"

namespace {

// Headers past a candidate that must be plausible for it to be taken: the
// one its message ends at. Asking for more would pass over an intact
// message that is followed by a second damaged stretch (its next header
// leads into the damage), and the repair would cover it with the first.
constexpr int kChainDepth = 1;

int64_t EndOfMessage(int64_t at, const NetMessageHeader& header) {
  return at + kHeaderSize + 2 * static_cast<int64_t>(header.list_count) +
         static_cast<int64_t>(header.length);
}

int64_t ReadAt(PacketBytes* packet, int64_t offset, void* buffer, size_t count) {
  return packet->ReadAt(static_cast<uint64_t>(offset), buffer, count);
}

// True when the chain holds past a candidate header at `at`: its message
// ends exactly at the end of the packet, or where another plausible header
// stands (kChainDepth headers on). A candidate made of body bytes that
// pass the plausibility test by chance, and whose message happens to end
// on such a header, is caught by CoversRealMessages when it steps over
// real messages. The candidate's own message must lie within the packet; a later
// one that runs past the end (a packet cut short) is the check's to repair
// next, as is a header cut short by the end of the packet, which is tested
// as far as it goes (the missing bytes as zeros).
bool ChainHoldsPast(PacketBytes* packet, int64_t at, const NetMessageHeader& candidate,
                    int64_t packet_length) {
  int64_t end = EndOfMessage(at, candidate);
  if (end > packet_length) return false;
  for (int step = 0; step < kChainDepth && end < packet_length; ++step) {
    uint8_t bytes[kHeaderSize] = {};
    const int64_t got = ReadAt(packet, end, bytes, kHeaderSize);
    if (got < 1) return false;
    const NetMessageHeader next = DecodeHeader(bytes);
    if (!IsHeaderValid(next)) return false;
    if (got < static_cast<int64_t>(kHeaderSize)) return true;
    end = EndOfMessage(end, next);
  }
  return true;
}

// True when a plausible header at `at` is confirmed by what follows its
// message: it ends exactly at the end of the packet or where another
// plausible header stands.
bool ConfirmedByNext(PacketBytes* packet, int64_t at, const NetMessageHeader& header,
                     int64_t packet_length) {
  const int64_t end = EndOfMessage(at, header);
  if (end == packet_length) return true;
  if (end > packet_length) return false;
  uint8_t bytes[kHeaderSize] = {};
  if (ReadAt(packet, end, bytes, kHeaderSize) < 1) return false;
  return IsHeaderValid(DecodeHeader(bytes));
}

// True when the message of a candidate header at `at` covers real
// messages: a later plausible header inside it heads a chain that lands
// exactly where the candidate's message ends, or a chain whose last
// message runs on past that end and is itself confirmed by what follows
// it. The bytes before a real header (a body's last bytes, a damaged
// header) read together with that header's first fields can pass for a
// header whose length steps over real messages, or ends inside one; the
// chain through the covered headers explains the same bytes with real
// messages, so the candidate is passed over and the scan reaches the
// covered header.
bool CoversRealMessages(PacketBytes* packet, int64_t at, const NetMessageHeader& candidate,
                        int64_t packet_length) {
  const int64_t first = at + 1;
  const int64_t span_end = EndOfMessage(at, candidate) - first;
  if (span_end < static_cast<int64_t>(kHeaderSize)) return false;
  std::vector<uint8_t> span(static_cast<size_t>(span_end));
  if (ReadAt(packet, first, span.data(), span.size()) < span_end) return false;
  for (int64_t j = 0; j + static_cast<int64_t>(kHeaderSize) <= span_end; ++j) {
    int64_t p = j;
    NetMessageHeader last;
    int64_t last_at = -1;
    while (p + static_cast<int64_t>(kHeaderSize) <= span_end) {
      const NetMessageHeader h = DecodeHeader(span.data() + p);
      if (!IsHeaderValid(h)) break;
      last = h;
      last_at = p;
      p = EndOfMessage(p, h);
    }
    if (last_at < 0) continue;
    if (p == span_end) return true;
    if (p > span_end && ConfirmedByNext(packet, first + last_at, last, packet_length)) return true;
  }
  return false;
}

void Report(const RepairHooks& hooks, const RepairReport& report) {
  if (hooks.report) hooks.report(report);
}

}  // namespace

RepairStage RepairPacketAt(PacketBytes* packet, uint64_t repair_offset, const RepairHooks& hooks) {
  const int64_t a = static_cast<int64_t>(repair_offset);
  const int64_t s = a + kHeaderSize;
  RepairReport report;
  report.offset = repair_offset;
  report.scan_start = static_cast<uint64_t>(s);
  Report(hooks, report);
  const int64_t packet_length = static_cast<int64_t>(packet->Length());

  int64_t window = packet_length - s;
  if (window > kRecoveryWindow) window = kRecoveryWindow;
  if (window < 1) window = 1;
  if (hooks.can_hold && !hooks.can_hold(static_cast<uint64_t>(window) + 1)) {
    report.stage = RepairStage::kScanNotHeld;
    Report(hooks, report);
    return report.stage;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(window) + 1, 0);
  ReadAt(packet, s, buffer.data(), static_cast<size_t>(window));

  // A candidate is taken only when the chain holds past it: bytes at the
  // end of a body followed by the first fields of the next real header can
  // pass the plausibility test, and taking them would cover that real
  // header with the filler and repeat the damage at every message after it.
  // A candidate whose message would run past the end of the packet is
  // passed over as well, and so is one whose message covers real messages.
  int64_t skipped = 0;
  for (int64_t i = 0; i < window - static_cast<int64_t>(kHeaderSize); ++i) {
    const NetMessageHeader candidate = DecodeHeader(buffer.data() + i);
    if (!IsHeaderValid(candidate)) continue;
    if (!ChainHoldsPast(packet, s + i, candidate, packet_length)) continue;
    if (CoversRealMessages(packet, s + i, candidate, packet_length)) continue;
    report.found = true;
    skipped = i;
    break;
  }
  if (!report.found) {
    skipped = packet_length - a - kHeaderSize;
    if (skipped < 0) skipped = 0;
  }
  report.skipped = static_cast<uint64_t>(skipped);
  const int64_t available = std::max<int64_t>(packet_length - a, 0);
  report.covered = static_cast<uint64_t>(std::min<int64_t>(kHeaderSize + skipped, available));
  report.replaced.assign(static_cast<size_t>(std::min<uint64_t>(kHeaderSize, report.covered)),
                         '\0');
  if (!report.replaced.empty()) {
    ReadAt(packet, a, report.replaced.data(), report.replaced.size());
  }

  NetMessageHeader filler;
  filler.to_system = 1;
  filler.to_user = 1;
  filler.from_system = 1;
  filler.from_user = 1;
  filler.main_type = kProcessedType;
  filler.timestamp = static_cast<uint32_t>(NowSeconds());
  filler.length = static_cast<uint32_t>(skipped);
  uint8_t bytes[kHeaderSize];
  EncodeHeader(filler, bytes);
  // A write that fails is tried once more (a passing fault); one that keeps
  // failing leaves the damage where it is, and the walk must not go on over
  // it.
  bool written = false;
  for (int attempt = 0; attempt < 2 && !written; ++attempt) {
    written = packet->WriteAt(repair_offset, bytes, kHeaderSize);
  }
  report.stage = written ? RepairStage::kRepaired : RepairStage::kFillerNotWritten;
  Report(hooks, report);
  return report.stage;
}

PacketCheck CheckPacket(PacketBytes* packet, const RepairHooks& hooks,
                        const std::function<void(const PacketStep&)>& visit) {
  PacketCheck check;
  uint64_t length = packet->Length();
  uint64_t offset = 0;
  uint64_t previous_offset = 0;
  uint64_t last_header = 0;
  bool first_step = true;
  while (offset < length) {
    const uint64_t o = offset;
    if (!first_step) previous_offset = last_header;
    first_step = false;
    last_header = o;

    const PacketStep step = ReadStep(packet, o, length);
    ++check.header_reads;
    if (visit) visit(step);
    offset = step.end;
    if (IsSoundStep(step)) continue;
    const uint64_t repair_at = (step.plausible || !step.whole) ? o : previous_offset;
    const RepairStage stage = RepairPacketAt(packet, repair_at, hooks);
    if (stage == RepairStage::kFillerNotWritten) {
      check.end = CheckEnd::kFillerNotWritten;
      return check;
    }
    length = packet->Length();
    offset = stage == RepairStage::kRepaired ? repair_at : length + 1;
  }
  check.end = offset == length ? CheckEnd::kExactly : CheckEnd::kOffTheEnd;
  return check;
}
