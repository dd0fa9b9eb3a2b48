/*
 * Splits SUBS.XTR text into its non-empty lines, and a "$" line into the five fields the header
 * names.
 */
#include "common/subs_xtr_lines.h"

#include <vector>

#include "common/file_routines.h"

void ForEachTextLine(const std::string& text,
                     const std::function<void(const std::string&)>& visit) {
  size_t p = 0;
  while (p < text.size()) {
    size_t end = text.find_first_of("\r\n", p);
    if (end == std::string::npos) end = text.size();
    // A CR LF pair leaves an empty piece between the two, which is skipped here just as blank
    // lines are.
    if (end > p) visit(text.substr(p, end - p));
    p = end + 1;
  }
}

SubsXtrEntryLine SplitSubsXtrEntryLine(const std::string& line) {
  // Drops the leading "$"; with the NUL added next, NextField gets a writable C string to cut in
  // place.
  std::vector<char> bytes(line.begin() + (line.empty() ? 0 : 1), line.end());
  bytes.push_back('\0');
  char* network = bytes.data();
  char* type = NextField(network);
  char* flags = NextField(type);
  char* host = NextField(flags);
  char* category = NextField(host);
  // Ends category at its own end, so words after it are dropped.
  NextField(category);
  SubsXtrEntryLine out;
  out.network = network;
  out.type = type;
  out.flags = flags;
  out.host = host;
  out.category = category;
  return out;
}
