// What the frame does with a message after its dispatch.
#ifndef NETMAIL_MAILSORT_DISPATCH_RESULT_H_
#define NETMAIL_MAILSORT_DISPATCH_RESULT_H_

enum class DispatchResult {
  kMark,  // acted on or refused: mark it processed in LOCAL.NET
  kKeep,  // not handled in this run: leave it unmarked and keep LOCAL.NET
};

#endif  // NETMAIL_MAILSORT_DISPATCH_RESULT_H_
