/*
 * POSIX versions of the file operations, with the write table pointing straight at the system
 * calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "files/file_ops.h"

namespace mivlo {

const FileOps kSystemFileOps = {::write, ::fsync, ::close, ::rename};

int open_old_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  // A directory can be opened read-only, so it is rejected here after fstat, as is any file fstat
  // fails on.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

ssize_t read_some(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}

void close_old_file(int fd) {
  ::close(fd);
}

}  // namespace mivlo
