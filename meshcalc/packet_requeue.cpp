/*
 * Decides which outbound packet files go back for routing, and moves them. RequeueOutboundPackets
 * takes DEAD.NET first, then every S*.NET file, then every Z*.NET file. For each file it reads the
 * system number with PacketSystemNumber and asks PacketNeedsRequeue whether the packet's route
 * still fits.
 */
#include "meshcalc/packet_requeue.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/outbound.h"
#include "meshcalc/model/model_lookups.h"

int32_t PacketSystemNumber(const std::string& name) {
  // A digit must follow the first letter, so S.NET, SX.NET and S-5.NET all give 0, which the
  // caller skips.
  if (name.size() < 2 || name[1] < '0' || name[1] > '9') return 0;
  return ReadDecimal(name.c_str() + 1);
}

bool PacketNeedsRequeue(NetworkModel* model, int32_t n, bool z_file) {
  const NodeRecord* r =
      n >= 1 && n <= 65535 ? FindRoutedNode(model, static_cast<uint16_t>(n)) : nullptr;
  if (r == nullptr || r->hops != 1) return true;
  const int32_t c = FindCalloutIndex(model, static_cast<uint16_t>(n));
  const bool semicolon = c >= 0 && (model->callout_table[c].flags & kCalloutSemicolon);
  // An S file fits a direct neighbour without ';' and a Z file fits one with ';'. The result is
  // true on a mismatch.
  return z_file ? !semicolon : semicolon;
}

uint32_t RequeueOutboundPackets(NetworkModel* model, const std::string& directory) {
  uint32_t moved = 0;
  // A packet that keeps its name (every outbound name taken) is not counted.
  const auto requeue = [&](const std::string& name) {
    MoveToOutbound(directory, name);
    if (!FileExists(directory + name)) ++moved;
  };
  // The existence check uses the full path, while requeue is given the name relative to directory,
  // because it joins the two itself.
  if (FileExists(DeadPacketName(directory))) requeue(DeadPacketName(""));
  // S files are handled before Z files, which is why S packets take the lower outbound numbers in
  // the test.
  for (const bool z_file : {false, true}) {
    for (const std::string& name : PlatformFindFiles(directory, z_file ? "Z*.NET" : "S*.NET")) {
      const int32_t n = PacketSystemNumber(name);
      if (n == 0) continue;
      if (PacketNeedsRequeue(model, n, z_file)) requeue(name);
    }
  }
  return moved;
}
