// The operating-system calls of the two data files, one implementation per platform. The
// writer reaches its calls through a table, so that a test can fail a chosen one.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace mivlo {

struct FileOps {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // Puts `from` in the place of `to`, replacing it; 0 on success.
  int (*rename)(const char* from, const char* to);
};

extern const FileOps kSystemFileOps;

// Opens the old file for reading, byte for byte; -1 when it cannot be opened or names a
// directory.
int open_old_file(const char* path);

// One read of at most `size` bytes: the number read, 0 at the end, -1 on an error (errno EINTR
// when a signal interrupted it).
ssize_t read_some(int fd, void* data, std::size_t size);

void close_old_file(int fd);

}  // namespace mivlo
