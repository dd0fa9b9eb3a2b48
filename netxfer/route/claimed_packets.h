// Which outbound packets netxfer takes, and the names it holds them under.
//
// It takes the finished outbound packets P<a>-<b>-<n>.NET (mailsort's P1-2,
// meshcalc's P1-3, which also carry DEAD.NET, S and Z files handed back);
// never DEAD.NET, S*.NET or Z*.NET themselves, nor a spool packet still
// being written (P1-2.iii). A packet is claimed by renaming it, while its
// deny-all lock is held, to XFER-<k>.CLM (k = 0 to 9999, the first free):
// a name no other program of the board uses or matches with a wildcard, so
// that nothing else touches it until netxfer has routed every message in
// it and deleted it. Claimed packets left by a run that was stopped are
// taken first by the next run.
#ifndef NETMAIL_NETXFER_ROUTE_CLAIMED_PACKETS_H_
#define NETMAIL_NETXFER_ROUTE_CLAIMED_PACKETS_H_

#include <string>
#include <vector>

// True for P<digits>-<digits>-<digits>.NET, in any letter case.
bool IsOutboundPacketName(const std::string& name);

// True for XFER-<digits>.CLM, in any letter case.
bool IsClaimedPacketName(const std::string& name);

// "XFER-%u.CLM" and the name a damaged claimed packet is kept under,
// "XFER-%u.BAD".
std::string ClaimedPacketName(const std::string& directory, unsigned k);
std::string DamagedPacketName(const std::string& directory, unsigned k);
inline constexpr unsigned kClaimNames = 10000;

// The outbound packets and the claimed packets of directory (names only,
// in byte order).
std::vector<std::string> OutboundPackets(const std::string& directory);
std::vector<std::string> ClaimedPackets(const std::string& directory);

#endif  // NETMAIL_NETXFER_ROUTE_CLAIMED_PACKETS_H_
