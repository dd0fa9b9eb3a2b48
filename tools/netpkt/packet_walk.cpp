#include "tools/netpkt/packet_walk.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/log_console.h"
#include "common/packet_walk.h"

namespace {

const char* MainTypeName(uint16_t main_type) {
  switch (main_type) {
    case 1: return "network update";
    case 2: return "e-mail by number";
    case 3: return "post by sub number";
    case 5: return "post by sub number";
    case 6: return "external type";
    case 7: return "e-mail by name";
    case 8: return "LINKTOOL message";
    case 9: return "sub list";
    case 11: return "system list part";
    case 12: return "connection list part";
    case 14: return "mail to group sysops";
    case 15: return "short message";
    case 16: return "sub add request";
    case 17: return "sub drop request";
    case 18: return "sub add response";
    case 19: return "sub drop response";
    case 20: return "subs information";
    case 26: return "post by sub type";
    case 27: return "new external type";
    case kProcessedType: return "processed or filler";
    default: return "unknown type";
  }
}

const char* const kUpdateFiles[] = {"mail to all sysops", "BBSLIST.NET", "CONNECT.NET",
                                    "SUBS.LST", "VARNNEWS.NET (replace)", "FBACKHDR.NET",
                                    "VARNNEWS.NET (append)", "CATEG.NET", "NETWORKS.LST",
                                    "named file"};

Verdict Take(std::string reason = "") { return {Verdict::kTake, 0, std::move(reason)}; }
Verdict Refuse(int code, std::string reason) { return {Verdict::kRefuse, code, std::move(reason)}; }

}  // namespace

std::string TypeName(const NetMessageHeader& h) {
  std::string name = MainTypeName(h.main_type);
  if (h.main_type == 1 && h.minor_type <= 9) name += std::string(": ") + kUpdateFiles[h.minor_type];
  if (h.main_type == 9) name += h.minor_type >= 1 && h.minor_type <= 998 ? ": SUBS.n" : ": SUBS.LST";
  if (h.main_type == 20) {
    name += h.minor_type == 0 ? ": request" : h.minor_type == 1 ? ": response" : ": other";
  }
  return name;
}

Verdict Judge(const NetMessageHeader& h) {
  if (h.main_type == kProcessedType) return {Verdict::kSkip, 0, "processed or filler"};
  Verdict v;
  switch (h.main_type) {
    case 1:
      if (h.method != 1) return Refuse(3, "network updates need method 1");
      v = h.minor_type <= 9 ? Take() : Refuse(4, "unknown network update");
      break;
    case 14:
      if (h.method < 257 || h.method > 511) return Refuse(3, "needs method 257 to 511");
      v = h.minor_type == 0 ? Take() : Refuse(4, "minor type must be 0");
      break;
    case 20:
      if (h.minor_type > 1) return {Verdict::kSkip, 0, "minor type above 1 is ignored"};
      v = Take();
      break;
    case 8:
      v = Take("refused with code 5 while LINKTOOL messages are off");
      break;
    case 2: case 3: case 5: case 6: case 7: case 9: case 11: case 12: case 15:
    case 16: case 17: case 18: case 19: case 26: case 27:
      v = Take();
      break;
    default:
      return Refuse(4, "unknown message type");
  }
  if (h.method != 0 && v.kind == Verdict::kTake) {
    v.reason = Format("body goes through decoder DE%u first", h.method) +
               (v.reason.empty() ? "" : "; " + v.reason);
  }
  return v;
}

std::string VerdictWord(const Verdict& v) {
  switch (v.kind) {
    case Verdict::kTake: return "take";
    case Verdict::kRefuse: return "refuse " + std::to_string(v.refusal_code);
    case Verdict::kSkip: return "skip";
  }
  return "";
}

std::vector<WalkedMessage> WalkPacket(const std::string& bytes, bool* ends_exactly) {
  std::vector<WalkedMessage> out;
  std::string copy = bytes;
  MemoryPacket packet(&copy);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t size = bytes.size();
  const bool exact = WalkPacket(&packet, [&](const PacketStep& step) {
    WalkedMessage m;
    m.offset = step.offset;
    m.header = step.header;
    m.plausible = step.plausible;
    m.complete = step.whole && step.fits;
    const uint64_t list_at = step.offset + kHeaderSize;
    const uint64_t body_at = list_at + 2ull * m.header.list_count;
    for (uint64_t p = list_at; p + 2 <= std::min(body_at, size); p += 2) {
      m.list.push_back(GetU16(data + p));
    }
    if (body_at < size) m.body = bytes.substr(body_at, std::min(step.end, size) - body_at);
    out.push_back(std::move(m));
  });
  if (ends_exactly != nullptr) *ends_exactly = exact;
  return out;
}

std::string Preview(const std::string& bytes, size_t limit) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case 0: out += "\\0"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          out += Format("\\x%02X", c);
        }
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}
