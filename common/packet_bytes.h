// A packet's bytes as the walk and the repair see them: an open file or a
// copy in memory. The walk reads through it; the repair writes its filler
// through it. A tool that wants to know what a repair would do runs it on
// a copy in memory; mailsort runs it on LOCAL.NET.
#ifndef NETMAIL_COMMON_PACKET_BYTES_H_
#define NETMAIL_COMMON_PACKET_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

class PacketBytes {
 public:
  virtual ~PacketBytes() = default;
  // The packet's length now.
  virtual uint64_t Length() = 0;
  // Reads up to count bytes at offset into buffer: the bytes read (fewer at
  // the end of the packet, 0 beyond it), or -1.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
  // Writes count bytes at offset; a packet shorter than offset grows with
  // zero bytes up to it. True when every byte was written.
  virtual bool WriteAt(uint64_t offset, const void* buffer, size_t count) = 0;
};

// A packet held in a string, which writes change (and lengthen).
class MemoryPacket final : public PacketBytes {
 public:
  explicit MemoryPacket(std::string* bytes) : bytes_(bytes) {}
  uint64_t Length() override;
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
  bool WriteAt(uint64_t offset, const void* buffer, size_t count) override;

 private:
  std::string* bytes_;
};

// A packet file open for reading and writing, read and written in place.
class HandlePacket final : public PacketBytes {
 public:
  explicit HandlePacket(int handle) : handle_(handle) {}
  uint64_t Length() override;
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
  bool WriteAt(uint64_t offset, const void* buffer, size_t count) override;

 private:
  int handle_;
};

#endif  // NETMAIL_COMMON_PACKET_BYTES_H_
