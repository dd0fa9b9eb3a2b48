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

// Sorts records and their keys together, ascending by key.
using NodeSorter = void (*)(std::vector<NodeRecord>* records, std::vector<uint32_t>* keys);

// The order of the node table, duplicates included, is the one a selection
// sort produces: for each position q, the first position of the smallest key
// in q..end is exchanged with q (records and keys together).
// TournamentSortNodes makes the same exchanges, found through a tournament
// tree over (key, position) in O(n log n); the result is identical record
// for record.
void TournamentSortNodes(std::vector<NodeRecord>* records,
                         std::vector<uint32_t>* keys);

// The same result again: when every key is distinct, an ordinary sort of
// the keys and one move of each record; otherwise TournamentSortNodes.
void SortDistinctOrTournament(std::vector<NodeRecord>* records,
                              std::vector<uint32_t>* keys);

// Shows "Sorting bbslist....", sorts the node table ascending by system
// (unsigned) with sort and builds node_keys.
void SortNodeTable(NetworkModel* model, NodeSorter sort = SortDistinctOrTournament);

#endif  // NETMAIL_MESHCALC_MODEL_NODE_SORT_H_
