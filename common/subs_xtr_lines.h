// The line and field splitting of SUBS.XTR (data directory), shared by
// mailsort's network sub table and meshcalc's check of the systems that host
// subs. Each program keeps its own rules for what the lines mean.
//
// Lines are the pieces between runs of CR and LF; empty lines are left out.
// A "$" line holds a network name right after the "$", up to the first
// blank or tab, and then fields separated by blanks and/or tabs: sub type,
// network flags, host, category.
#ifndef NETMAIL_COMMON_SUBS_XTR_LINES_H_
#define NETMAIL_COMMON_SUBS_XTR_LINES_H_

#include <functional>
#include <string>

// Calls visit with every non-empty line of text, in order.
void ForEachTextLine(const std::string& text,
                     const std::function<void(const std::string&)>& visit);

struct SubsXtrEntryLine {
  std::string network;   // may be empty
  std::string type;      // "" when nothing follows the name
  std::string flags;     // missing trailing fields are ""
  std::string host;
  std::string category;
};

// Splits a "$" line (line starts with the "$").
SubsXtrEntryLine SplitSubsXtrEntryLine(const std::string& line);

#endif  // NETMAIL_COMMON_SUBS_XTR_LINES_H_
