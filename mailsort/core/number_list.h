// Membership test on number-list files such as a sub's subscriber list.
#ifndef NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_
#define NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_

#include <cstdint>
#include <string>

// True when some run of decimal digits in the text at path, read as a
// number and kept in 16 bits, equals system. Everything between the runs
// separates. A missing or unreadable file gives false.
bool ListContainsSystem(const std::string& path, uint16_t system);

// The same test on a text already in memory.
bool TextContainsNumber(const std::string& text, uint16_t number);

#endif  // NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_
