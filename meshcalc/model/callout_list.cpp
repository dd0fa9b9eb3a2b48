/*
 * Turns CALLOUT.NET text into CalloutEntry records, one per '@', in a single pass where each
 * character starts an entry, sets a flag or value of the current entry, or is skipped.
 * ReadCalloutNet stores the result in the model, records whether the table exists and invalidates
 * the model's lookups.
 */
#include "meshcalc/model/callout_list.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "meshcalc/model/list_file.h"

namespace {

// Characters without a flag give 0, so ORing them into flags changes nothing.
uint16_t CalloutFlagOf(char c) {
  switch (c) {
    case '&': return kCalloutAmpersand;
    case '-': return kCalloutMinus;
    case '=': return kCalloutEquals;
    case '+': return kCalloutPlus;
    case '~': return kCalloutTilde;
    case '!': return kCalloutBang;
    case ';': return kCalloutSemicolon;
    case '^': return kCalloutCaret;
    default: return 0;
  }
}

}  // namespace

std::vector<CalloutEntry> ParseCalloutNet(const std::string& text) {
  std::vector<CalloutEntry> entries;
  // Quoted text can also hold '@', so the count is at least the number of entries; the reserve
  // keeps current pointing into the vector.
  size_t at_signs = 0;
  for (char c : text) at_signs += c == '@';
  entries.reserve(at_signs + 2);
  CalloutEntry* current = nullptr;  // entries never reallocates: reserved
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Points just past the token character, where any number for it begins.
    const char* number_text = text.c_str() + i + 1;
    if (c == '"') {
      // At most 40 characters are examined for the closing quote.
      size_t j = i + 1;
      size_t k = 0;
      // Only 19 characters go into the zero-filled 20 bytes, so the last byte stays 0 and copying
      // all 20 replaces any earlier text whole; 23 digits keep "1234567890123456789".
      char taken[20] = {};
      while (j < text.size() && k < 40 && text[j] != '"') {
        if (k < 19) taken[k] = text[j];
        ++k;
        ++j;
      }
      // Quoted text before the first '@' is consumed and dropped, and an '@' inside quotes starts
      // no entry.
      if (current != nullptr) {
        for (size_t t = 0; t < sizeof taken; ++t) current->text[t] = taken[t];
      }
      i = j + 1;
      continue;
    }
    if (c == '@') {
      entries.emplace_back();
      current = &entries.back();
      current->system = static_cast<uint16_t>(ListNumber(number_text));
    } else if (current != nullptr) {
      // Only the low 8 bits are kept, so ")300" stores 44.
      const uint8_t number = static_cast<uint8_t>(ListNumber(number_text));
      switch (c) {
        case '!':
          current->flags |= kCalloutBang;
          current->value_bang = number == 0 ? 1 : number;
          break;
        case '%': current->value_percent = number; break;
        case '/': current->value_slash = number; break;
        case '#': current->value_hash = number; break;
        case '(': current->value_open = number; break;
        case ')': current->value_close = number; break;
        default: current->flags |= CalloutFlagOf(c); break;
      }
    }
    ++i;
  }
  return entries;
}

void ReadCalloutNet(NetworkModel* model) {
  ProgressLine("Reading CALLOUT.NET");
  const auto text = ReadListFile(CalloutListName(model->directory));
  if (!text) {
    // Cleared so that a table from an earlier read does not survive a failed one.
    model->callout_table.clear();
    model->has_callout_table = false;
    ProgressLine("No CALLOUT.NET");
  } else {
    model->callout_table = ParseCalloutNet(*text);
    model->has_callout_table = true;
  }
  // The callout table changed on either path, so cached lookups must be rebuilt.
  InvalidateLookups(model);
}
