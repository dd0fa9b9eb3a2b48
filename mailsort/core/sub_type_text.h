// The sub type text that main types 16 to 19 (minor type 0) and 26 carry in
// front of their body.
#ifndef NETMAIL_MAILSORT_CORE_SUB_TYPE_TEXT_H_
#define NETMAIL_MAILSORT_CORE_SUB_TYPE_TEXT_H_

#include <cstddef>
#include <string>

// The sub type text at the start of a body: at most 7 characters, ending at
// a NUL. *rest_offset receives the text's length + 1, where the body proper
// begins.
std::string TakeSubTypeText(const std::string& body, size_t* rest_offset);

#endif  // NETMAIL_MAILSORT_CORE_SUB_TYPE_TEXT_H_
