// The operating-system calls through which the version-2 file is written. Production code uses
// the system's own; a test can hand the writer a table that fails a chosen call.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace mivlo {

struct FileOps {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

extern const FileOps kSystemFileOps;

}  // namespace mivlo
