// The message text store: where the text of a delivered e-mail or post is
// written, and how it is freed again. Every text belongs to an area: "EMAIL"
// or a sub's area name. By the locator's storage_type:
//   0      own file in the message-text directory, named by the serial
//   1      own file in the area's subdirectory (text directory + area + "\")
//   2      the area's block file (block_file.h)
//   255    the file whose full path is passed as the area
//   3..254 nothing
// Own files are named by message_serial in lower-case hexadecimal without
// leading zeros or extension (6699 gives "1a2b").
//
// Called by e-mail delivery, post delivery and the sub index (which frees
// the text of a deleted post).
#ifndef NETMAIL_MAILSORT_RECORDS_TEXT_STORE_H_
#define NETMAIL_MAILSORT_RECORDS_TEXT_STORE_H_

#include <cstdint>
#include <string>

#include "common/header_record.h"

// Writes length bytes of text as locator->storage_type demands and fills in
// text_ref: the serial for types 0 and 1 (taken from the status record and
// advanced by 1, under LockStatus), section * 2048 + first block for type 2.
// An own file (types 0 and 1) is created new, never overwritten: a serial
// whose file already exists is passed over for the next one. A type 2 text
// that is empty or could not be stored gets text_ref 0, which names no
// blocks. Types 3..254 print "Illegal storage type of %u on save!"
// and leave the locator unchanged. Returns true when the text was written;
// false when it was not (the file could not be opened, a write fell short,
// no section had room), and the text must then not be referred to.
bool StoreText(const uint8_t* text, uint32_t length, TextLocator* locator,
               const std::string& area);

// Frees the text: type 2 clears its chain of blocks, types 0 and 1 delete
// its file (a missing file is not an error), other types are ignored.
void DeleteText(const TextLocator& locator, const std::string& area);

// Reads back a text stored in the area's block file (storage type 2): the
// bytes of its chain of blocks up to and including the first Ctrl-Z, or the
// whole chain when it has none. "" for other types or a missing file. Used by
// readers of the message base (tests, the demo's mail listing).
std::string ReadStoredText(const TextLocator& locator, const std::string& area);

// The own-file path of a serial for storage type 0 or 1.
std::string OwnFilePath(uint8_t storage_type, uint32_t serial, const std::string& area);

#endif  // NETMAIL_MAILSORT_RECORDS_TEXT_STORE_H_
