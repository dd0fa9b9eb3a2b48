// Hand-back of outbound packets whose routes no longer fit: DEAD.NET, and
// the per-system packets S<n>.NET and Z<n>.NET, get a numbered outbound
// name P1-3-k.NET so that the transfer program routes them afresh.
//
// After a run an S file stays only for a directly called system without
// the ';' callout modifier, and a Z file only for one with ';'.
#ifndef NETMAIL_MESHCALC_PACKET_REQUEUE_H_
#define NETMAIL_MESHCALC_PACKET_REQUEUE_H_

#include <cstdint>
#include <string>

#include "meshcalc/model/network_model.h"

// The system number of a packet name: the decimal number from its second
// character on (S812.NET gives 812); 0 when the second character is not a
// digit (no sign or blank is taken).
int32_t PacketSystemNumber(const std::string& name);

// True when the packet of system n (S file when z_file is false) must be
// handed back: n unknown, without a route, or routed over more than one
// hop; one hop away, when its last callout entry has ';' (S file) or lacks
// it (Z file). Numbers outside 1..65535 are unknown systems.
bool PacketNeedsRequeue(NetworkModel* model, int32_t n, bool z_file);

// Re-queues DEAD.NET and the S*.NET and Z*.NET files of directory that no
// longer fit the routes (files whose number is 0 are left alone). Returns
// how many took an outbound name.
uint32_t RequeueOutboundPackets(NetworkModel* model, const std::string& directory);

#endif  // NETMAIL_MESHCALC_PACKET_REQUEUE_H_
