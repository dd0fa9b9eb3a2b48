// The packet files netxfer appends routed messages to (S<n>.NET, Z<n>.NET,
// DEAD.NET, LOCAL.NET), held open and locked deny-all while one claimed
// packet is routed.
//
// Other programs rename and delete these files: meshcalc hands S, Z and
// DEAD files back under P1-3 names, mailsort deletes LOCAL.NET when it is
// done with it, and a claimed packet is deleted once routed. A file opened
// under its name and locked only after such a rename or delete is no longer
// the file at that name, and whatever is appended to it would be lost; so
// once the lock is held the path must still name the open file, else the
// open is made again.
#ifndef NETMAIL_NETXFER_ROUTE_APPEND_TARGET_H_
#define NETMAIL_NETXFER_ROUTE_APPEND_TARGET_H_

#include <cstdint>
#include <string>

struct AppendTarget {
  std::string path;
  int handle = -1;
  int64_t length = 0;  // where the next message goes
};

// Opens (creating) the packet at path with deny-all sharing and the bounded
// retry, and makes sure the path still names it once locked. A message cut
// short at its end (a writer killed in the middle of it) is cut off, so
// that appends start on a message boundary. False, with *failure "PATH:
// cause", when the packet cannot be had now.
bool OpenAppendTarget(const std::string& path, AppendTarget* target, std::string* failure);

// The hand-off to LOCAL.NET of this system, the one place that opens it for
// netxfer: LOCAL.NET is taken like any other packet it appends to, under its
// deny-all lock and only while the path still names the locked file (so
// that mailsort's delete of a finished LOCAL.NET never swallows a message).
bool OpenLocalHandOff(const std::string& directory, AppendTarget* target, std::string* failure);

// Appends bytes (whole messages) at the end: all of them, or none, the
// packet being cut back after a failed or short write.
bool AppendWhole(AppendTarget* target, const std::string& bytes);

// Cuts the packet back to length (a message whose other copies could not be
// written is taken back whole).
bool CutBack(AppendTarget* target, int64_t length);

// Makes what was appended durable and closes the packet. False when the
// sync failed (the packet is closed all the same).
bool SyncAndClose(AppendTarget* target);

// Closes without a sync.
void CloseTarget(AppendTarget* target);

#endif  // NETMAIL_NETXFER_ROUTE_APPEND_TARGET_H_
