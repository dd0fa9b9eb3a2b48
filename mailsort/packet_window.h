// LOCAL.NET read in large pieces: a window of the open packet held in
// memory, from which both passes take their headers and bodies, so that a
// message costs no read of its own. A read inside the window is served from
// memory; one that reaches past it reads the window anew from the read's
// offset. Writes into the packet go through the window, which keeps its copy
// equal to the file.
//
// The packet is held deny-all for the whole run, so nothing but the run
// itself changes it; the first pass's repairs write through the window too
// (PacketWindowBytes).
#ifndef NETMAIL_MAILSORT_PACKET_WINDOW_H_
#define NETMAIL_MAILSORT_PACKET_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/packet_bytes.h"

// Bytes read at once.
inline constexpr size_t kPacketWindowSize = 256 * 1024;

struct PacketWindow {
  int handle = -1;
  int64_t start = 0;           // file offset of bytes[0]
  std::vector<uint8_t> bytes;  // what the file holds from start on
  size_t size = 0;             // bytes of it that are valid
};

// A window on the open handle of a packet of length bytes; it reads nothing
// yet. The window is no larger than the packet needs (a small packet is not
// given the full kPacketWindowSize). A window that cannot be held (the
// memory budget) reads every request directly.
PacketWindow OpenPacketWindow(int handle, uint64_t length);

// Reads up to count bytes at offset into buffer, as PlatformReadAt does:
// the bytes read (fewer at the end of the file), or -1.
int64_t PacketWindowRead(PacketWindow* window, int64_t offset, void* buffer, size_t count);

// Writes count bytes at offset into the file and into the window's copy.
// Returns the bytes written, or -1.
int64_t PacketWindowWrite(PacketWindow* window, int64_t offset, const void* buffer,
                          size_t count);

// Drops the window's copy after the file was changed by other calls.
void PacketWindowForget(PacketWindow* window);

// The window as the packet walk and repair see the packet.
class PacketWindowBytes final : public PacketBytes {
 public:
  explicit PacketWindowBytes(PacketWindow* window) : window_(window) {}
  uint64_t Length() override;
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
  bool WriteAt(uint64_t offset, const void* buffer, size_t count) override;

 private:
  PacketWindow* window_;
};

#endif  // NETMAIL_MAILSORT_PACKET_WINDOW_H_
