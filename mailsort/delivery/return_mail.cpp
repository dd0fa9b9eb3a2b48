/*
 * Builds and sends the return for undelivered e-mail. SplitUndelivered picks the title, sender and
 * date lines out of the body. BuildReturnBody writes a notice from the sysop, then quotes those
 * parts and the remaining text. ReturnMail addresses the result to the original sender and appends
 * it through SendMessage.
 */
#include "mailsort/delivery/return_mail.h"

#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/run_values.h"
#include "mailsort/core/message_outcome.h"

namespace {

constexpr char kCtrlZ = 0x1A;

// Splits a CR-ended line shorter than 80 characters off text at *position.
std::optional<std::string> SplitLine(const std::string& text, size_t* position) {
  // The search starts at *position, so a CR anywhere later ends the line.
  const size_t cr = text.find('\r', *position);
  if (cr == std::string::npos) return std::nullopt;
  const size_t line = cr - *position;
  // A line of 80 characters or more is not split off. *position is then left unchanged, so the
  // line stays in the text.
  if (line >= 80 || line >= text.size() - *position) return std::nullopt;
  std::string result = text.substr(*position, line);
  *position = cr + 1;
  // For "S\r\nD" at position 0, the CR is at 1, the result is "S", and position moves to 2 and
  // then past the LF to 3.
  if (*position < text.size() && text[*position] == '\n') ++*position;
  return result;
}

}  // namespace

QuotedParts SplitUndelivered(const std::string& body) {
  QuotedParts parts;
  const size_t nul = body.find('\0');
  const size_t first = nul == std::string::npos ? body.size() : nul;
  // A first string of 80 characters or more means the body has no usable title. The whole body is
  // then quoted as text, and title, sender and date stay empty.
  if (first >= 80) {
    parts.text = body;
    return parts;
  }
  parts.title = body.substr(0, first);
  // Without a NUL, the position is the body's end, and nothing more is split off.
  size_t position = std::min(first + 1, body.size());
  parts.sender = SplitLine(body, &position);
  // A date line is looked for only after a sender line was found.
  if (parts.sender) parts.date = SplitLine(body, &position);
  parts.text = body.substr(position);
  return parts;
}

std::optional<std::string> BuildReturnBody(const NetMessageHeader& header,
                                           const std::string& body,
                                           const std::optional<std::string>& recipient,
                                           const LocalTime& now) {
  const RunValues& run = CurrentRun();
  std::string quoted = body;
  // Only one trailing Ctrl-Z is removed before splitting.
  if (!quoted.empty() && quoted.back() == kCtrlZ) quoted.pop_back();
  const QuotedParts parts = SplitUndelivered(quoted);
  // A message from user 0 can be answered only through its sender line, so without one nothing is
  // built.
  if (header.from_user == 0 && !parts.sender) return std::nullopt;

  // A name given, even an empty one, is what the mail was addressed to.
  const std::string r = recipient ? Format("%s @%u", recipient->c_str(), run.this_system)
                                  : Format("#%u @%u", header.to_user, header.to_system);
  std::string out;
  out.reserve(quoted.size() + 2048);
  // For user 0 the sender line comes first, as the name the return is addressed to. ReturnMail
  // then sends it as e-mail by name.
  if (header.from_user == 0) {
    out += *parts.sender;
    out += '\0';
  }
  out += Format("Your mail to %s", r.c_str());
  out += '\0';
  out += Format("%s #1 @%u\r\n", run.sysop_name.c_str(), run.this_system);
  out += FullDateText(now) + "\r\n";
  out += Format("\r\nThere is no %s on this system.\r\n", r.c_str());
  out += "\r\nYour undelivered mail is:\r\n\r\n";
  // A part that was not split off gets no line of its own. Its characters, if any, are in
  // parts.text.
  if (parts.title) out += "Title: " + *parts.title + "\r\n";
  if (parts.sender) out += "From: " + *parts.sender + "\r\n";
  if (parts.date) out += "Date: " + *parts.date + "\r\n";
  out += "\r\n";
  out += parts.text;
  out += "\r\n\r\n";
  return out;
}

bool ReturnMail(const NetMessageHeader& header, const std::string& body,
                const std::optional<std::string>& recipient) {
  const int64_t now = NowSeconds();
  const std::optional<std::string> text =
      BuildReturnBody(header, body, recipient, ToLocalTime(now));
  // No return is possible here, and that is not a failure to write.
  if (!text) return true;
  NetMessageHeader out;
  out.to_system = header.from_system;
  out.to_user = header.from_user;
  out.from_system = CurrentRun().this_system;
  out.from_user = 1;
  // A sender of user 0 is reached by name, through the sender line at the front of the body.
  out.main_type = header.from_user == 0 ? kMainEmailByName : kMainEmail;
  out.timestamp = static_cast<uint32_t>(now);
  out.length = static_cast<uint32_t>(text->size());
  // When SendMessage fails, the return is neither noted nor counted.
  if (!SendMessage(&out, nullptr, reinterpret_cast<const uint8_t*>(text->data()), nullptr)) {
    return false;
  }
  NoteOutcome({MessageOutcome::kReturn, 0, Format("to #%u @%u", out.to_user, out.to_system)});
  ++CurrentRun().message_counts.returned;
  return true;
}
