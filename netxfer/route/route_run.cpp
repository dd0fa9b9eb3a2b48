/*
 * Routes claimed packets message by message, appending each message's copies to the packets named
 * by the next-hop plan. RouteNetwork first reopens claimed packets that a stopped run left, then
 * claims each outbound packet by renaming it under its lock, and passes each one to
 * RouteClaimedPacket. That function reads the packet whole and walks it with RouteMessages, which
 * plans the copies, appends them through a Targets cache with HandOn, and marks each message
 * processed in place. Afterwards every target is synced before the claimed packet is flushed, and
 * the packet is then deleted or kept as damaged.
 */
#include "netxfer/route/route_run.h"

#include <map>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/net_message.h"
#include "common/packet_walk.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "netxfer/route/append_target.h"
#include "netxfer/route/claimed_packets.h"

namespace {

// This value is written over a routed message's main type. RouteMessages skips any message that
// carries it, so a later pass over the same claimed packet does not route that message again.
constexpr uint16_t kProcessed = 0xFFFF;

std::string TargetPath(const std::string& directory, const RoutedCopy& copy) {
  switch (copy.target) {
    case CopyTarget::kSystem:
      // The hold flag picks the Z file over the S file: hop 3 with hold gives Z3.NET, and without
      // hold gives S3.NET.
      return directory + Format(copy.hold ? "Z%u.NET" : "S%u.NET", copy.hop);
    case CopyTarget::kLocal:
      // Local copies go to the inbound packet name, which Targets::Get opens through the local
      // hand-off rather than a plain append.
      return InboundPacketName(directory);
    case CopyTarget::kDead:
      break;
  }
  // Dead copies, and any target value not named above, fall through to the dead packet.
  return DeadPacketName(directory);
}

void Count(const RoutedCopy& copy, RouteCounts* counts) {
  switch (copy.target) {
    case CopyTarget::kSystem:
      ++(copy.hold ? counts->held : counts->sent);
      return;
    case CopyTarget::kLocal:
      ++counts->local;
      return;
    case CopyTarget::kDead:
      ++counts->dead;
      return;
  }
}

std::string CopyBytes(const RoutedCopy& copy, const uint8_t* body, uint32_t length) {
  // A copy is its encoded header, then two bytes per list entry, then the original body. For
  // example, a list of 2 systems and an 11-byte body give kHeaderSize + 4 + 11 bytes.
  std::string bytes(kHeaderSize + 2 * copy.list.size() + length, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeHeader(copy.header, out);
  for (size_t i = 0; i < copy.list.size(); ++i) PutU16(out + kHeaderSize + 2 * i, copy.list[i]);
  std::copy(body, body + length, out + kHeaderSize + 2 * copy.list.size());
  return bytes;
}

// The packets appended to while one claimed packet is routed, by path.
class Targets {
 public:
  explicit Targets(const std::string& directory) : directory_(directory) {}
  ~Targets() {
    for (auto& [path, target] : open_) CloseTarget(&target);
  }
  // Each path is opened at most once per claimed packet and then reused, so later messages to the
  // same packet append through the same target. A failed open returns null and caches nothing, so
  // the next message tries the open again.
  AppendTarget* Get(const std::string& path, std::string* failure) {
    auto found = open_.find(path);
    if (found != open_.end()) return &found->second;
    AppendTarget target;
    const bool opened = path == InboundPacketName(directory_)
                            ? OpenLocalHandOff(directory_, &target, failure)
                            : OpenAppendTarget(path, &target, failure);
    if (!opened) return nullptr;
    // std::map does not move its elements on insert, so the returned pointer stays valid while the
    // entry remains in the map.
    return &open_.emplace(path, target).first->second;
  }
  // Syncs and closes every packet; false with *failure at the first that
  // could not be synced.
  bool SyncAll(std::string* failure) {
    bool all = true;
    // Every target is synced and closed even after a failure, and only the first failing path is
    // reported. The map is then cleared, leaving the destructor nothing to close.
    for (auto& [path, target] : open_) {
      if (!SyncAndClose(&target) && all) {
        *failure = path + ": cannot be synced";
        all = false;
      }
    }
    open_.clear();
    return all;
  }

 private:
  std::string directory_;
  std::map<std::string, AppendTarget> open_;
};

// Hands every copy of one message on; on a failure the copies already
// appended are cut back, so that the message is either routed whole or not
// at all.
bool HandOn(const std::vector<RoutedCopy>& copies, const uint8_t* body, uint32_t length,
            const std::string& directory, Targets* targets, std::string* failure) {
  // Each target paired with its length from before this message's append, kept so that a later
  // failure can cut it back.
  std::vector<std::pair<AppendTarget*, int64_t>> appended;
  for (const RoutedCopy& copy : copies) {
    AppendTarget* target = targets->Get(TargetPath(directory, copy), failure);
    bool ok = target != nullptr;
    // Two copies of one message can reach the same target, for example two dead groups with
    // different causes. Each copy records the length it found just before its own append.
    const int64_t before = ok ? target->length : 0;
    if (ok && !AppendWhole(target, CopyBytes(copy, body, length))) {
      *failure = target->path + ": the message could not be appended whole";
      ok = false;
    }
    if (!ok) {
      // Cuts run in reverse order, so when one target was appended twice, the last cut restores
      // the length from before the first append.
      for (auto it = appended.rbegin(); it != appended.rend(); ++it) CutBack(it->first, it->second);
      return false;
    }
    appended.emplace_back(target, before);
  }
  return true;
}

// Walks the claimed packet and routes every message not marked yet. False
// with *failure when a message could not be handed on.
bool RouteMessages(const std::string& directory, const RouteTable& table, const std::string& bytes,
                   int handle, uint16_t arrived_from, Targets* targets, RouteCounts* counts,
                   std::string* failure, bool* damaged, uint64_t* damaged_at) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  uint64_t offset = 0;
  std::vector<uint16_t> list;
  // The walk stops at the first place that cannot hold a whole valid message, and offset then
  // marks where the sound part ends.
  while (offset < bytes.size()) {
    // Fewer remaining bytes than a header means the packet was cut short.
    if (bytes.size() - offset < kHeaderSize) break;
    NetMessageHeader header = DecodeHeader(data + offset);
    // offset is 64-bit, so the sum of list size and body length cannot wrap.
    const uint64_t end = offset + kHeaderSize + 2ull * header.list_count + header.length;
    if (!IsHeaderValid(header) || end > bytes.size()) break;
    // Messages marked by an earlier pass are stepped over and not counted again.
    if (header.main_type != kProcessed) {
      // The list is reused across messages and resized to each message's own count.
      list.resize(header.list_count);
      for (uint16_t i = 0; i < header.list_count; ++i) {
        list[i] = GetU16(data + offset + kHeaderSize + 2 * i);
      }
      const std::vector<RoutedCopy> copies = PlanCopies(header, list, table, arrived_from);
      const uint8_t* body = data + offset + kHeaderSize + 2ull * header.list_count;
      // A failed hand-on returns before the mark is written. This message stays unmarked and is
      // routed by the next run, while the messages before it stay marked.
      if (!HandOn(copies, body, header.length, directory, targets, failure)) return false;
      for (const RoutedCopy& copy : copies) {
        Count(copy, counts);
        const std::string line = DeadLine(copy);
        if (!line.empty()) LogLine(line);
      }
      // The mark is written only after every copy is appended and counted, so a stop between the
      // two steps repeats at most this one message.
      if (!MarkProcessed(handle, offset, header)) {
        *failure = "the processed mark could not be written";
        return false;
      }
      ++counts->messages;
    }
    offset = end;
  }
  *damaged = offset != bytes.size();
  *damaged_at = offset;
  return true;
}

// Keeps a claimed packet whose rest cannot be walked under its .BAD name.
void KeepDamaged(const std::string& directory, const std::string& path, uint64_t at) {
  // The claimed path ends in .CLM, so its last four characters are replaced, turning XFER-3.CLM
  // into XFER-3.BAD. name drops the directory prefix for the log line.
  const std::string kept = path.substr(0, path.size() - 4) + ".BAD";
  const std::string name = kept.substr(directory.size());
  // The rename never replaces an existing file. If the rename does not succeed, the packet keeps
  // its claimed name and no line is logged.
  if (PlatformRenameNoReplace(path, kept) == RenameResult::kDone) {
    PlatformSyncDirectory(directory);
    LogLine(Format("! Outbound packet damaged at %llu: kept as %s\r\n",
                   static_cast<unsigned long long>(at), name.c_str()));
  }
}

// Claims the outbound packet at path: locks it, makes sure the path still
// names it, renames it to the first free claimed name. Returns the claimed
// path and leaves *handle open and locked; "" when the packet is gone
// (another run took it) or cannot be had now (*failure set).
std::string Claim(const std::string& directory, const std::string& path, int* handle,
                  std::string* failure) {
  *handle = ShareOpen(path, ShareExtra::kExisting);
  // Not found means the packet was renamed away after it was listed, which is not a failure. Any
  // other open error is reported as a lock held by another program.
  if (*handle < 1) {
    if (LastOpenError() != OpenError::kNotFound) *failure = path + ": locked by another program";
    return "";
  }
  FileIdentity open_identity;
  FileIdentity path_identity;
  // The open handle must still be the file the path names, by device and inode. Otherwise the
  // handle is closed and the packet is passed over without a failure.
  if (!PlatformIdentifyOpen(*handle, &open_identity) ||
      !PlatformIdentifyPath(path, &path_identity) ||
      open_identity.device != path_identity.device || open_identity.inode != path_identity.inode) {
    *handle = CloseFile(*handle);
    return "";
  }
  // Names are tried from k = 0 upward. A result that is neither done nor failed moves on to the
  // next k. A failed rename, or running through all 10000 names, closes the handle and reports a
  // failure.
  for (unsigned k = 0; k < kClaimNames; ++k) {
    const std::string claimed = ClaimedPacketName(directory, k);
    const RenameResult result = PlatformRenameNoReplace(path, claimed);
    if (result == RenameResult::kDone) {
      // The directory is synced so the claimed name is durable before any message is routed from
      // it.
      PlatformSyncDirectory(directory);
      return claimed;
    }
    if (result == RenameResult::kFailed) break;
  }
  *failure = path + ": cannot be renamed to a claimed name";
  *handle = CloseFile(*handle);
  return "";
}

}  // namespace

bool RouteClaimedPacket(const std::string& directory, const RouteTable& table,
                        const std::string& path, int handle, uint16_t arrived_from,
                        RouteCounts* counts, std::string* failure) {
  // The whole packet is read into memory, and a negative length or a short read fails before any
  // message is touched.
  const int64_t length = PlatformLength(handle);
  std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length < 0 || PlatformReadAt(handle, 0, bytes.data(), bytes.size()) != length) {
    *failure = path + ": cannot be read";
    return false;
  }
  Targets targets(directory);
  RouteCounts routed;
  bool damaged = false;
  uint64_t damaged_at = 0;
  const bool whole = RouteMessages(directory, table, bytes, handle, arrived_from, &targets,
                                   &routed, failure, &damaged, &damaged_at);
  // The copies are made durable before the marks that say they were made.
  std::string sync_failure;
  // Targets are synced even after RouteMessages failed, because the messages marked before the
  // failure need durable copies. The claimed packet, which holds the marks, is flushed only if
  // every target synced, since && stops at a failing SyncAll.
  const bool synced = targets.SyncAll(&sync_failure) && PlatformFlushToDisk(handle);
  // Counts are added whatever the outcome, because the messages they cover are already marked.
  counts->messages += routed.messages;
  counts->sent += routed.sent;
  counts->held += routed.held;
  counts->local += routed.local;
  counts->dead += routed.dead;
  if (!whole) {
    // The path is added only when the text does not already contain it; append failures name the
    // target's path instead.
    if (failure->find(path) == std::string::npos) *failure = path + ": " + *failure;
    return false;
  }
  if (!synced) {
    *failure = sync_failure.empty() ? path + ": cannot be synced" : sync_failure;
    return false;
  }
  // A damaged packet is kept rather than deleted, yet it still counts as finished.
  if (damaged) {
    KeepDamaged(directory, path, damaged_at);
  } else if (!PlatformDelete(path) || !PlatformSyncDirectory(directory)) {
    *failure = path + ": routed but cannot be deleted";
    return false;
  }
  ++counts->packets;
  return true;
}

RouteOutcome RouteNetwork(const std::string& directory, const RouteTable& table) {
  RouteOutcome outcome;
  // Each handle is closed here after routing, whatever the result. arrived_from is passed as 0,
  // the value for an unknown sender.
  auto route = [&](const std::string& path, int handle) {
    std::string failure;
    if (!RouteClaimedPacket(directory, table, path, handle, 0, &outcome.counts, &failure)) {
      outcome.left.push_back(failure);
    }
    CloseFile(handle);
  };
  // Leftover claimed packets come first, and their processed marks let RouteMessages skip what the
  // stopped run already routed.
  for (const std::string& name : ClaimedPackets(directory)) {
    const std::string path = directory + name;
    // The open takes the same lock as a claim. Not found means another run finished this packet
    // after it was listed.
    const int handle = ShareOpen(path, ShareExtra::kExisting);
    if (handle < 1) {
      if (LastOpenError() != OpenError::kNotFound) {
        outcome.left.push_back(path + ": locked by another program");
      }
      continue;
    }
    FileIdentity open_identity;
    FileIdentity path_identity;
    if (!PlatformIdentifyOpen(handle, &open_identity) ||
        !PlatformIdentifyPath(path, &path_identity) ||
        open_identity.inode != path_identity.inode ||
        open_identity.device != path_identity.device) {
      CloseFile(handle);  // routed and deleted by another run meanwhile
      continue;
    }
    route(path, handle);
  }
  for (const std::string& name : OutboundPackets(directory)) {
    int handle = -1;
    std::string failure;
    // An empty result with no failure means the packet is gone or no longer the listed file, so
    // only a set failure is added to left.
    const std::string claimed = Claim(directory, directory + name, &handle, &failure);
    if (claimed.empty()) {
      if (!failure.empty()) outcome.left.push_back(failure);
      continue;
    }
    route(claimed, handle);
  }
  return outcome;
}
