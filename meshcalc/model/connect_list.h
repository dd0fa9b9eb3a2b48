// The connection data: CONNECT.NET (priced, for cost routing) and the
// CONNECT part files (plain lists, for hop routing in group mode).
//
// CONNECT.NET: text before the first '@' is ignored. "@n" starts the block
// of system n; items follow, separated by runs of spaces, CRs and LFs (a tab
// is no separator): "m=figure" is a connection to m, priced
//   cost = float(float(float(figure) * 216) / LinkSpeed(n, m))
// in dollars per kilobyte. An item without '=' takes no slot. A last block
// without any '=' makes no entry.
//
// CONNECT part file: an optional first line "~stamp"; then "@" blocks, each
// a list of decimal numbers separated by any non-digits: the key system and
// the systems it connects with.
#ifndef NETMAIL_MESHCALC_MODEL_CONNECT_LIST_H_
#define NETMAIL_MESHCALC_MODEL_CONNECT_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "meshcalc/model/network_model.h"

// Parses CONNECT.NET text into model->connect_table (replacing it). The
// node table must be loaded and sorted (LinkSpeed prices each link).
void ParseConnectNet(const std::string& text, NetworkModel* model);

// Shows "Reading CONNECT.NET" and reads it from the network directory. When
// it cannot be read: no connect table and "Cannot read CONNECT.NET".
// The file is read through a window of kConnectWindow bytes (ReadConnectNetWindow with another size,
// for tests); the table is the one ParseConnectNet makes of the whole text.
inline constexpr size_t kConnectWindow = 256 * 1024;
void ReadConnectNet(NetworkModel* model);
void ReadConnectNetWindow(NetworkModel* model, size_t window);

// What the windowed read makes of the file, made of text held in memory:
// the same sweeps through a window of window bytes (for the fuzz harness,
// which runs them on many texts without writing each to a file).
void ParseConnectNetInPieces(const std::string& text, NetworkModel* model, size_t window);

// For another reader of CONNECT.NET (the step-by-step parse the tests hold
// the sweeps against): CloseConnectEntry makes the entry of system from the
// connections appended to connect_neighbors and connect_costs since position
// first; FinishConnectTable points every entry at its connections and marks
// the table read; NoConnectTable empties it and shows "Cannot read
// CONNECT.NET".
void CloseConnectEntry(uint16_t system, size_t first, NetworkModel* model);
void FinishConnectTable(NetworkModel* model);
void NoConnectTable(NetworkModel* model);

// Name (without directory) of CONNECT part n: CONNECT.A<hex> when that file
// exists in directory, else CONNECT.<n>; -1 names CONNECT.NET.
std::string ConnectPartFileName(const std::string& directory, int n);

// One CONNECT part file's text as a slot of PartListEntry arrays.
PartListSlot ParseConnectPart(const std::string& text);

// Reads part n into *slot. Returns false (slot emptied, no message) when the
// file cannot be opened; otherwise shows "Reading <name>".
bool ReadConnectPart(NetworkModel* model, int n, PartListSlot* slot);

// Reads part n into the next slot of part_lists; a part that cannot be
// opened takes no slot.
void LoadConnectPart(NetworkModel* model, int n);

#endif  // NETMAIL_MESHCALC_MODEL_CONNECT_LIST_H_
