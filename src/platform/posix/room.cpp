#include "platform/posix/room.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace mivlo {

bool reserve_room(int fd, std::size_t size) {
  if (size == 0) return true;
  // The system call itself, never a library's emulation of it, which would write into the file
  // and change it before anything is known to fit.
  int reserved;
  do {
    reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return false;  // no room, or a quota reached

  // A file system without reservations (some FUSE and network ones): the blocks the file does
  // not hold yet must be free. A copy-on-write one may still need more; this is best effort.
  struct stat st;
  struct statfs fs;
  if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) return false;
  const auto held = static_cast<unsigned long long>(st.st_blocks) * 512u;
  const unsigned long long lacking = size > held ? size - held : 0;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize >= lacking;
}

}  // namespace mivlo
