#include "platform/posix/in_place.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mivlo {

int open_in_place(int dir_fd, const char* name, const struct stat& st, int no_follow) {
  // Non-blocking until it is known to be the file looked at: a FIFO put in its place must not
  // keep the open waiting for a reader.
  const int fd = ::openat(dir_fd, name, O_WRONLY | no_follow | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now;
  int locked = -1;
  if (::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
      ::fcntl(fd, F_SETFL, 0) == 0) {
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (locked != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace mivlo
