// Sorting of the node table and of a part being merged.
#ifndef NETMAIL_MESHCALC_MODEL_NODE_SORT_H_
#define NETMAIL_MESHCALC_MODEL_NODE_SORT_H_

#include <cstdint>
#include <vector>

#include "meshcalc/model/network_model.h"

// Sorts values rank << 32 | position, whose positions (the low 32 bits)
// ascend from 0: the result is that of std::sort, by a stable radix sort of
// the ranks in linear time.
void SortRankedPositions(std::vector<uint64_t>* order);

// Orders a part being merged: deleted records (0xFFFF) first, then
// ascending by system number. A part holds each system number once, so the
// result is fully determined.
void SortPartBuffer(std::vector<NodeRecord>* records);

// Shows "Sorting bbslist....", sorts the node table ascending by system
// (unsigned) and builds node_keys. The order, duplicates included, is the
// one the selection sort below produces; model.literal runs that sort
// itself, otherwise an O(n log n) simulation of it.
void SortNodeTable(NetworkModel* model);

// The selection sort: for each position q, the first position of the
// smallest key in q..end is exchanged with q (records and keys together).
void SelectionSortNodes(std::vector<NodeRecord>* records,
                        std::vector<uint32_t>* keys);

// The same exchanges, found through a tournament tree over (key, position)
// in O(n log n); the result is identical record for record.
void TournamentSortNodes(std::vector<NodeRecord>* records,
                         std::vector<uint32_t>* keys);

// The same result again: when every key is distinct, an ordinary sort of
// the keys and one move of each record; otherwise TournamentSortNodes.
void SortDistinctOrTournament(std::vector<NodeRecord>* records,
                              std::vector<uint32_t>* keys);

#endif  // NETMAIL_MESHCALC_MODEL_NODE_SORT_H_
