// Whole-buffer reads and writes over POSIX descriptors, shared by the POSIX
// sides of the platform layer: a short write is continued, EINTR is retried,
// and a failure leaves the system's reason in errno.
#pragma once
#ifndef _WIN32

#include <sys/types.h>

#include <cstddef>

namespace tevo::platform {

// Writes all of data at the descriptor's position.
bool WriteAll(int fd, const char* data, size_t size);

// Writes all of data at the given offset (the descriptor's position is kept).
bool WriteAllAt(int fd, const char* data, size_t size, off_t offset);

// Appends the rest of an open file to another.
bool CopyAll(int in, int out);

}  // namespace tevo::platform

#endif
