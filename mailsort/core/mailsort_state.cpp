#include "mailsort/core/mailsort_state.h"

MailsortState& CurrentMailsort() {
  static MailsortState state;
  return state;
}

void ResetMailsortState() { CurrentMailsort() = MailsortState(); }
