#include "mailsort/packet_window.h"

#include <algorithm>
#include <cstring>

#include "common/net_message.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "mailsort/core/memory_budget.h"

PacketWindow OpenPacketWindow(int handle, uint64_t length) {
  PacketWindow window;
  window.handle = handle;
  // A header more than the packet, as a repair may complete a header cut
  // short at its end; reads the window cannot take are served directly.
  const uint64_t wanted = std::min<uint64_t>(kPacketWindowSize, length + kHeaderSize);
  if (CanHold(wanted)) window.bytes.resize(static_cast<size_t>(wanted));
  return window;
}

int64_t PacketWindowRead(PacketWindow* window, int64_t offset, void* buffer, size_t count) {
  if (offset < 0) return -1;
  const int64_t end = offset + static_cast<int64_t>(count);
  const bool inside =
      offset >= window->start && end <= window->start + static_cast<int64_t>(window->size);
  if (!inside) {
    // A request the window cannot take whole is read directly.
    if (count > window->bytes.size()) return PlatformReadAt(window->handle, offset, buffer, count);
    const int64_t got =
        PlatformReadAt(window->handle, offset, window->bytes.data(), window->bytes.size());
    window->start = offset;
    window->size = got > 0 ? static_cast<size_t>(got) : 0;
    if (got < 0) return -1;
  }
  const size_t from = static_cast<size_t>(offset - window->start);
  const size_t available = std::min(count, window->size - from);
  if (available > 0) std::memcpy(buffer, window->bytes.data() + from, available);
  return static_cast<int64_t>(available);
}

int64_t PacketWindowWrite(PacketWindow* window, int64_t offset, const void* buffer,
                          size_t count) {
  const int64_t written = PlatformWriteAt(window->handle, offset, buffer, count);
  // The copy takes what the file now holds where the two overlap; a write
  // that fell short or failed leaves the file's bytes unknown there.
  const int64_t window_end = window->start + static_cast<int64_t>(window->size);
  const int64_t end = offset + static_cast<int64_t>(count);
  if (offset < window_end && end > window->start) {
    if (written != static_cast<int64_t>(count)) {
      PacketWindowForget(window);
    } else {
      const int64_t from = std::max(offset, window->start);
      const int64_t to = std::min(end, window_end);
      std::memcpy(window->bytes.data() + (from - window->start),
                  static_cast<const uint8_t*>(buffer) + (from - offset),
                  static_cast<size_t>(to - from));
    }
  }
  return written;
}

void PacketWindowForget(PacketWindow* window) {
  window->start = 0;
  window->size = 0;
}

uint64_t PacketWindowBytes::Length() { return HandlePacket(window_->handle).Length(); }

int64_t PacketWindowBytes::ReadAt(uint64_t offset, void* buffer, size_t count) {
  return PacketWindowRead(window_, static_cast<int64_t>(offset), buffer, count);
}

bool PacketWindowBytes::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  return PacketWindowWrite(window_, static_cast<int64_t>(offset), buffer, count) ==
         static_cast<int64_t>(count);
}
