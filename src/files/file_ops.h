// The operating-system calls of the two data files, one implementation per platform. The
// writer reaches its calls through a table, so that a test can fail a chosen one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivlo {

struct FileOps {
  // The number of bytes stored, or -1 with errno set.
  std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // Puts `from` in the place of `to`, replacing it; 0 on success. Where the system has
  // directory descriptors, both names are relative to `dir_fd`; elsewhere they are whole paths
  // and `dir_fd` is -1.
  int (*rename)(int dir_fd, const char* from, const char* to);
};

extern const FileOps kSystemFileOps;

// Which file a name stands for, whatever name or link reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known = false;

  bool same_as(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

struct OldFile {
  int fd = -1;  // -1 when the file cannot be opened or names a directory
  // A regular file may be read ahead in large blocks; from anything else (a pipe, a terminal,
  // a device) no byte past the last record is taken, so what follows stays for the next reader.
  bool read_ahead = false;
  FileIdentity identity;
};

// Opens the old file for reading, byte for byte.
OldFile open_old_file(const char* path);

// One read of at most `size` bytes: the number read, 0 at the end, -1 on an error (errno EINTR
// when a signal interrupted it).
std::ptrdiff_t read_some(int fd, void* data, std::size_t size);

void close_old_file(int fd);

}  // namespace mivlo
