// What a handler reports about one message, and so what the frame does with
// it after its dispatch.
#ifndef NETMAIL_MAILSORT_CORE_DISPATCH_RESULT_H_
#define NETMAIL_MAILSORT_CORE_DISPATCH_RESULT_H_

enum class DispatchResult {
  kDone,     // acted on: everything it must leave on disk is written; mark it
  kRefused,  // refused with its numbered log line; mark it
  kNotNow,   // a transient failure (locked, denied, failed write, full disk) or
             // a handler this run cannot use: leave it unmarked, keep LOCAL.NET,
             // and a later run tries it again
};

// True when the frame marks the message processed in LOCAL.NET.
inline bool MarksProcessed(DispatchResult result) { return result != DispatchResult::kNotNow; }

#endif  // NETMAIL_MAILSORT_CORE_DISPATCH_RESULT_H_
