// Reads and writes at a given offset of an open handle in one call, without
// moving the handle's position. Used where a record is read or written at a
// known place, so that each access costs one system call instead of a seek
// and a transfer.
#ifndef NETMAIL_COMMON_PLATFORM_POSITIONED_IO_H_
#define NETMAIL_COMMON_PLATFORM_POSITIONED_IO_H_

#include <cstddef>
#include <cstdint>

// Reads up to count bytes at offset. Returns the bytes read (0 at or beyond
// the end of the file), or -1.
int64_t PlatformReadAt(int handle, int64_t offset, void* buffer, size_t count);

// Writes count bytes at offset; a file shorter than offset grows with zero
// bytes up to it. Returns the bytes written, or -1.
int64_t PlatformWriteAt(int handle, int64_t offset, const void* buffer, size_t count);

#endif  // NETMAIL_COMMON_PLATFORM_POSITIONED_IO_H_
