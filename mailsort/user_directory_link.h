// The frame's calls into the user directory (the name index NAMES.LST and
// the status record STATUS.DAT), in one place. They connect to Local
// delivery's LoadNameIndex, release of the index, and SaveStatus; until
// that is part of the program they change no file.
#ifndef NETMAIL_MAILSORT_USER_DIRECTORY_LINK_H_
#define NETMAIL_MAILSORT_USER_DIRECTORY_LINK_H_

// Makes sure the name index is in memory before mail addressed by name.
// Returns false when the program must stop (NAMES.LST missing; the console
// text has been printed).
bool EnsureNameIndexLoaded();

// Releases the name index before an encoded message, so that the decoder
// finds the memory. Does nothing when it is not loaded.
void ReleaseNameIndex();

// True while the name index is in memory.
bool NameIndexLoaded();

// Writes the status record back to STATUS.DAT (single-instance runs, at
// the end of the run).
void SaveStatusAtEnd();

#endif  // NETMAIL_MAILSORT_USER_DIRECTORY_LINK_H_
