/*
 * Turns the text description into DescribedMessage values and then into packet bytes.
 * ParseDescription reads the text line by line and keeps one Pending message open from each
 * "message" word until the next one. It appends each message through Finish, which fills length
 * and list_count from the body and list unless those words set them. Numbers go through
 * ParseNumber and "raw" bytes go through Unescape. EncodePacket then joins the EncodeMessage bytes
 * of each message in order.
 */
#include "tools/netpkt/packet_description.h"

#include <cstdlib>

#include "common/byte_order.h"
#include "common/log_console.h"

namespace {

// Accepts decimal, or hex after "0x" or "0X", of at most ten digits. Ten digits keep v below 2^40,
// so the sum cannot wrap before the limit check. "0x" alone is read as decimal and fails on the
// 'x'. For example, "0x3" gives 3, while "65536" against limit 0xFFFF is refused. *value is left
// alone on failure.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 10) return false;
  uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

// Returns -1 for anything that is not a hex digit, and Unescape checks for that.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends to *out, so escapes add to the body built so far. "\xHH" needs exactly two hex digits
// after the x, so "\x1A" adds byte 26, while "\x4", "\q" and a lone trailing backslash return
// false.
bool Unescape(const std::string& text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash at the very end of the text has nothing to escape.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '0': *out += '\0'; break;
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits, and the loop's ++i then moves past the second one.
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// A message still being built, with flags that tell Finish whether length and list_count were
// written explicitly and so must not be derived.
struct Pending {
  DescribedMessage message;
  bool length_given = false;
  bool list_count_given = false;
};

// For example, a body of "BOB\0" and a list {5,7,9}, with neither word given, yield length 4 and
// list_count 3.
void Finish(Pending* p, std::vector<DescribedMessage>* messages) {
  if (!p->length_given) p->message.header.length = static_cast<uint32_t>(p->message.body.size());
  if (!p->list_count_given) {
    p->message.header.list_count = static_cast<uint16_t>(p->message.list.size());
  }
  messages->push_back(std::move(p->message));
}

}  // namespace

bool ParseDescription(const std::string& text, uint32_t now,
                      std::vector<DescribedMessage>* messages, std::string* error) {
  // On failure, *messages still holds the messages finished before the bad line.
  messages->clear();
  Pending current;
  bool open = false;
  size_t start = 0;
  int line_number = 0;
  // Runs while start <= size, so a last line without '\n' is still read. A text that ends in '\n'
  // gives one extra empty line, which is skipped below. line_number counts every line, blank and
  // comment lines included.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // Drops a CR so that CR LF files read like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    const size_t gap = line.find_first_of(" \t");
    const std::string word = line.substr(0, gap);
    // rest starts at the first non-blank after the word and keeps any trailing blanks, so "text
    // second  line  " keeps its spaces.
    const size_t rest_at = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
    const std::string rest = rest_at == std::string::npos ? "" : line.substr(rest_at);
    const auto fail = [&](const std::string& what) {
      *error = Format("line %d: %s", line_number, what.c_str());
      return false;
    };
    // Anything after "message" on the line is ignored. A new block finishes the open one and
    // starts over with the timestamp defaulting to now.
    if (word == "message") {
      if (open) Finish(&current, messages);
      current = Pending{};
      current.message.header.timestamp = now;
      open = true;
      continue;
    }
    if (!open) return fail("'message' must come first");
    NetMessageHeader& h = current.message.header;
    std::string& body = current.message.body;
    uint64_t n = 0;
    // The seven 16-bit header words share one parse and one error text.
    struct Field {
      const char* name;
      uint16_t* field;
    } const fields[] = {{"to_system", &h.to_system},   {"to_user", &h.to_user},
                        {"from_system", &h.from_system}, {"from_user", &h.from_user},
                        {"main_type", &h.main_type},   {"minor_type", &h.minor_type},
                        {"method", &h.method}};
    bool matched = false;
    for (const Field& f : fields) {
      if (word != f.name) continue;
      if (!ParseNumber(rest, 0xFFFF, &n)) return fail("'" + word + "' needs a number 0 to 65535");
      *f.field = static_cast<uint16_t>(n);
      matched = true;
    }
    if (matched) continue;
    if (word == "timestamp" || word == "length") {
      if (!ParseNumber(rest, 0xFFFFFFFFull, &n)) return fail("'" + word + "' needs a 32-bit number");
      if (word == "timestamp") {
        h.timestamp = static_cast<uint32_t>(n);
      } else {
        h.length = static_cast<uint32_t>(n);
        current.length_given = true;
      }
    } else if (word == "list_count") {
      if (!ParseNumber(rest, 0xFFFF, &n)) return fail("'list_count' needs a number 0 to 65535");
      h.list_count = static_cast<uint16_t>(n);
      current.list_count_given = true;
    } else if (word == "list") {
      size_t at = 0;
      while (at < rest.size()) {
        // find_first_of returns npos at the last number, and min turns that into the end of rest.
        const size_t stop = std::min(rest.find_first_of(" \t", at), rest.size());
        if (!ParseNumber(rest.substr(at, stop - at), 0xFFFF, &n)) {
          return fail("'list' needs system numbers 0 to 65535");
        }
        current.message.list.push_back(static_cast<uint16_t>(n));
        at = rest.find_first_not_of(" \t", stop);
        if (at == std::string::npos) break;
      }
    } else if (word == "title" || word == "string") {
      // Adding a char to the string appends the NUL terminator.
      body += rest + '\0';
    } else if (word == "sender" || word == "date" || word == "text") {
      body += rest + "\r\n";
    } else if (word == "raw") {
      if (!Unescape(rest, &body)) return fail("bad escape in 'raw'");
    } else {
      return fail("unknown word '" + word + "'");
    }
  }
  // The last block has no following "message", so it is finished here. With no block at all,
  // messages stays empty and the call still succeeds.
  if (open) Finish(&current, messages);
  return true;
}

std::string EncodePacket(const std::vector<DescribedMessage>& messages) {
  std::string out;
  for (const DescribedMessage& m : messages) out += EncodeMessage(m.header, m.list, m.body);
  return out;
}
