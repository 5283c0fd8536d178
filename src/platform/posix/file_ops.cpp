/*
 * Connects the file operations to POSIX calls: writes, syncs, closes and renames relative to one
 * directory descriptor, and opens old files read-only, known by device and inode number.
 */
#include "files/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivlo {

namespace {

std::ptrdiff_t write_some(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int rename_in(int dir_fd, const char* from, const char* to) {
  return ::renameat(dir_fd, from, dir_fd, to);
}

}  // namespace

const FileOps kSystemFileOps = {write_some, ::fsync, ::close, rename_in};

OldFile open_old_file(const char* path) {
  OldFile file;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return file;
  struct stat st;
  // A directory opens read-only but is not a file to read: it is refused like one that fails to
  // open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return file;
  }
  file.fd = fd;
  file.read_ahead = S_ISREG(st.st_mode);
  file.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   true};
  return file;
}

std::ptrdiff_t read_some(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}

void close_old_file(int fd) {
  ::close(fd);
}

}  // namespace mivlo
