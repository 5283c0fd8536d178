#include "platform/posix/room.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdint>

namespace mivlo {

Reservation reserve_room(int fd, std::size_t size) {
  if (size == 0) return Reservation::reserved;
  // The system call itself, never a library's emulation of it, which would write into the file
  // and change it before anything is known to fit.
  int reserved;
  do {
    reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return Reservation::reserved;
  switch (errno) {
    case ENOSPC:
    case EDQUOT:
      return Reservation::none;
    case EOPNOTSUPP:
    case ENOSYS:
      return Reservation::unsupported;
    default:
      return Reservation::failed;
  }
}

void read_free_space(int fd, RoomReport& report) {
  struct stat st;
  struct statfs fs;
  if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) return;
  report.free_known = true;
  report.free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_bsize;
  report.held_bytes = static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

}  // namespace mivlo
