/*
 * Describes and judges the messages of a packet file for the packet tool. WalkPacket follows the
 * shared walker over a copy of the bytes and records each message's header, list and body as far
 * as the file holds them. TrackBursts feeds the sound messages to a BurstTracker, and the
 * two-argument Judge applies the too-much-mail outcome on top of the header-only Judge. TypeName
 * and Preview turn headers and bytes into readable text.
 */
#include "tools/netpkt/packet_walk.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/packet_walk.h"

namespace {

// kMainPostToSubscribers and kMainPostToHost share one name, so TypeName does not tell them apart.
const char* MainTypeName(uint16_t main_type) {
  switch (main_type) {
    case kMainNetUpdate: return "network update";
    case kMainEmail: return "e-mail by number";
    case kMainPostToSubscribers: return "post by sub number";
    case kMainPostToHost: return "post by sub number";
    case kMainExternal: return "external type";
    case kMainEmailByName: return "e-mail by name";
    case kMainLinktool: return "LINKTOOL message";
    case kMainSubList: return "sub list";
    case kMainSystemListPart: return "system list part";
    case kMainConnectionListPart: return "connection list part";
    case kMainGroupSysopMail: return "mail to group sysops";
    case kMainShortMessage: return "short message";
    case kMainSubAddRequest: return "sub add request";
    case kMainSubDropRequest: return "sub drop request";
    case kMainSubAddResponse: return "sub add response";
    case kMainSubDropResponse: return "sub drop response";
    case kMainSubsInfo: return "subs information";
    case kMainPostByTypeText: return "post by sub type";
    case kMainNewExternal: return "new external type";
    case kProcessedType: return "processed or filler";
    default: return "unknown type";
  }
}

// Indexed by a network update's minor type, counting from 0.
const char* const kUpdateFiles[] = {"mail to all sysops", "BBSLIST.NET", "CONNECT.NET",
                                    "SUBS.LST", "VARNNEWS.NET (replace)", "FBACKHDR.NET",
                                    "VARNNEWS.NET (append)", "CATEG.NET", "NETWORKS.LST",
                                    "named file"};

// Short builders so that Judge's branches each read as one expression.
Verdict Take(std::string detail = "") { return {Verdict::kTake, 0, std::move(detail)}; }
Verdict Refuse(int code, std::string detail) { return Refused(code, std::move(detail)); }

}  // namespace

std::string TypeName(const NetMessageHeader& h) {
  std::string name = MainTypeName(h.main_type);
  // Only minor types up to kMinorNamedFile index kUpdateFiles. Higher ones get the bare main name,
  // so minor 10 gives "network update".
  if (h.main_type == kMainNetUpdate && h.minor_type <= kMinorNamedFile) {
    name += std::string(": ") + kUpdateFiles[h.minor_type];
  }
  if (h.main_type == kMainSubList) {
    // Minors 1 to 998 name a numbered SUBS file, while 0 and 999 upward name SUBS.LST.
    name += h.minor_type >= 1 && h.minor_type <= 998 ? ": SUBS.n" : ": SUBS.LST";
  }
  if (h.main_type == kMainSubsInfo) {
    name += h.minor_type == kMinorSubsInfoRequest    ? ": request"
            : h.minor_type == kMinorSubsInfoResponse ? ": response"
                                                     : ": other";
  }
  return name;
}

Verdict Judge(const NetMessageHeader& h) {
  // Processed or filler entries are skipped before any method or minor check.
  if (h.main_type == kProcessedType) return {Verdict::kSkip, 0, "processed or filler"};
  Verdict v;
  switch (h.main_type) {
    case kMainNetUpdate:
      // The method is checked before the minor type, so minor 1 with method 0 is refused with code
      // 3, not 4.
      if (h.method != 1) return Refuse(3, "network updates need method 1");
      v = h.minor_type <= kMinorNamedFile ? Take() : Refuse(4, "unknown network update");
      break;
    case kMainGroupSysopMail:
      // For example, method 256 is refused with code 3, while 300 passes on to the minor check.
      if (h.method < 257 || h.method > 511) return Refuse(3, "needs method 257 to 511");
      v = h.minor_type == kMinorGroupSysopMail ? Take() : Refuse(4, "minor type must be 0");
      break;
    case kMainSubsInfo:
      if (h.minor_type > kMinorSubsInfoResponse) {
        return {Verdict::kSkip, 0, "minor type above 1 is ignored"};
      }
      v = Take();
      break;
    case kMainLinktool:
      // Still a take here. The detail carries the code the dispatcher uses when LINKTOOL messages
      // are off.
      v = Take("refused with code 5 while LINKTOOL messages are off");
      break;
    case kMainEmail: case kMainPostToSubscribers: case kMainPostToHost: case kMainExternal:
    case kMainEmailByName: case kMainSubList: case kMainSystemListPart:
    case kMainConnectionListPart: case kMainShortMessage: case kMainSubAddRequest:
    case kMainSubDropRequest: case kMainSubAddResponse: case kMainSubDropResponse:
    case kMainPostByTypeText: case kMainNewExternal:
      v = Take();
      break;
    default:
      return Refuse(4, "unknown message type");
  }
  // Any nonzero method on a take gets a decoder note in front. This includes network updates,
  // since they need method 1. For example, method 3 gives "body goes through decoder DE3 first".
  if (h.method != 0 && v.kind == Verdict::kTake) {
    v.detail = Format("body goes through decoder DE%u first", h.method) +
               (v.detail.empty() ? "" : "; " + v.detail);
  }
  return v;
}

Verdict Judge(const NetMessageHeader& h, const BurstTracker& tracker) {
  Verdict v = Judge(h);
  // Only takes can be turned by the rule, so refusals and skips pass through unchanged.
  if (v.kind != Verdict::kTake) return v;
  std::optional<Verdict> too_much = TooMuchMailOutcome(tracker, h);
  if (!too_much) return v;
  // The decoder runs before the rule is applied, and its failure refuses
  // the message first.
  if (h.method != 0) {
    too_much->detail += Format(" (once decoder DE%u has run)", h.method);
  }
  // The verdict from the rule replaces the header-only one entirely, so the only decoder text it
  // carries is the suffix added above.
  return *too_much;
}

BurstTracker TrackBursts(const std::vector<WalkedMessage>& messages) {
  BurstTracker tracker;
  for (const WalkedMessage& m : messages) {
    // Damaged or cut-off messages are left out, so a sixteenth e-mail that runs past the end
    // cannot complete a burst.
    if (m.plausible && m.complete) FeedBurstTracker(&tracker, m.header);
  }
  return tracker;
}

std::string VerdictWord(const Verdict& v) { return OutcomeWord(v); }

std::vector<WalkedMessage> WalkPacket(const std::string& bytes, bool* ends_exactly) {
  std::vector<WalkedMessage> out;
  // MemoryPacket takes a non-const pointer, so it gets a copy, and the caller's bytes are read
  // separately through data.
  std::string copy = bytes;
  MemoryPacket packet(&copy);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t size = bytes.size();
  const bool exact = WalkPacket(&packet, [&](const PacketStep& step) {
    WalkedMessage m;
    m.offset = step.offset;
    m.header = step.header;
    m.plausible = step.plausible;
    // A message is complete only when the walker sets both whole and fits.
    m.complete = step.whole && step.fits;
    const uint64_t list_at = step.offset + kHeaderSize;
    // Each list entry is two bytes. For example, list_count 2 at offset 27 puts the list at 51 and
    // the body at 55.
    const uint64_t body_at = list_at + 2ull * m.header.list_count;
    // Stops at the body or at the end of the bytes, whichever comes first, and drops an odd last
    // byte.
    for (uint64_t p = list_at; p + 2 <= std::min(body_at, size); p += 2) {
      m.list.push_back(GetU16(data + p));
    }
    // The body runs to the message's end or the file's end, whichever comes first. It stays empty
    // when it would start at or past the end of the bytes.
    if (body_at < size) m.body = bytes.substr(body_at, std::min(step.end, size) - body_at);
    out.push_back(std::move(m));
  });
  if (ends_exactly != nullptr) *ends_exactly = exact;
  return out;
}

std::string Preview(const std::string& bytes, size_t limit) {
  std::string out;
  // limit counts input bytes, not escaped output characters.
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case 0: out += "\\0"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default:
        // All other bytes, tab among them, are shown as \xHH.
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          out += Format("\\x%02X", c);
        }
    }
  }
  // For example, "abcdef" with limit 3 gives "abc...".
  if (bytes.size() > limit) out += "...";
  return out;
}
