#include "platform/posix/room.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace mivlo {

Room reserve_room(int fd, std::size_t size) {
  if (size == 0) return Room::reserved;
  // The system call itself, never a library's emulation of it, which would write into the file
  // and change it before anything is known to fit.
  int reserved;
  do {
    reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return Room::reserved;
  switch (errno) {
    case ENOSPC:
    case EDQUOT:
      return Room::none;
    case EOPNOTSUPP:
    case ENOSYS:
      return Room::unsupported;
    default:
      return Room::failed;
  }
}

bool free_space_covers(int fd, std::size_t size) {
  struct stat st;
  struct statfs fs;
  if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) return false;
  const auto held = static_cast<unsigned long long>(st.st_blocks) * 512u;
  const unsigned long long lacking = size > held ? size - held : 0;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize >= lacking;
}

}  // namespace mivlo
