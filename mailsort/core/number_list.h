// Membership test on number-list files such as a sub's subscriber list.
#ifndef NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_
#define NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

// True when some run of decimal digits in the text at path, read as a
// number and kept in 16 bits, equals system. Everything between the runs
// separates. A missing or unreadable file gives false.
bool ListContainsSystem(const std::string& path, uint16_t system);

// The same test on a text already in memory.
bool TextContainsNumber(const std::string& text, uint16_t number);

enum class NumberListRead { kRead, kMissing, kUnreadable };

// Every number of the number-list file at path, in file order, as 16-bit
// values. kMissing: no such file (or an empty path); kUnreadable: something
// is there but could not be read now (a directory in the file's place, a
// file locked past the retries or denied, a short read, no memory for it).
// *numbers is empty unless kRead.
NumberListRead ReadNumberList(const std::string& path, std::vector<uint16_t>* numbers);

// The numbers of a text, in order.
std::vector<uint16_t> NumbersInText(const std::string& text);

#endif  // NETMAIL_MAILSORT_CORE_NUMBER_LIST_H_
