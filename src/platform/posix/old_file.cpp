/*
 * Opens the version-1 file read-only or takes over a descriptor, refusing directories; records its
 * identity and whether it is a regular file, then serves reads retried after signal interruptions
 * until close.
 */
#include "platform/posix/old_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/identity.h"
#include "platform/posix/retried.h"

namespace mivlo {

bool PosixOldFile::open(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return fd >= 0 && adopt(fd);
}

bool PosixOldFile::adopt(int fd) {
  // Cleared first, so a failed adopt leaves the object closed; the descriptor it was given is
  // closed there as well.
  fd_ = -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  read_ahead_ = S_ISREG(st.st_mode);
  identity_ = identity_of(fd, st);
  return true;
}

std::ptrdiff_t PosixOldFile::read(void* data, std::size_t size) {
  return retried([&] { return ::read(fd_, data, size); });
}

void PosixOldFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace mivlo
