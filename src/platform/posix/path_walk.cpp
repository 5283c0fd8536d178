#include "platform/posix/path_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/trust.h"

namespace mivlo {

namespace {

constexpr int kMaxLinkHops = 40;

int open_directory(int dir_fd, const char* name, int extra_flags) {
  return ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags);
}

}  // namespace

bool locate(const char* path, int& dir_fd, char (&name)[kNameMax + 1]) {
  // What is left to walk: the path, or a link's text followed by what came after the link.
  char pending[PATH_MAX];
  char spliced[PATH_MAX];
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof pending) return false;
  std::memcpy(pending, path, length + 1);

  int dir = open_directory(AT_FDCWD, pending[0] == '/' ? "/" : ".", 0);
  if (dir < 0) return false;
  std::size_t pos = 0;
  int hops = 0;
  for (;;) {
    while (pending[pos] == '/') ++pos;
    const std::size_t start = pos;
    while (pending[pos] != '\0' && pending[pos] != '/') ++pos;
    const std::size_t size = pos - start;
    std::size_t next = pos;
    while (pending[next] == '/') ++next;
    // Nothing after the last slash, or a final "." or "..": the path names a directory.
    const bool last = pending[next] == '\0';
    if (size == 0 || size > kNameMax || (last && next != pos)) break;
    char component[kNameMax + 1];
    std::memcpy(component, pending + start, size);
    component[size] = '\0';
    const bool dot = std::strcmp(component, ".") == 0;
    const bool dot_dot = std::strcmp(component, "..") == 0;
    if (last && (dot || dot_dot)) break;
    pos = next;
    if (dot) continue;

    struct stat st {};
    if (!dot_dot && ::fstatat(dir, component, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        // A file to be created.
        std::memcpy(name, component, size + 1);
        dir_fd = dir;
        return true;
      }
      break;
    }
    if (!dot_dot && S_ISLNK(st.st_mode)) {
      if (++hops > kMaxLinkHops || !is_trusted_entry(dir, st)) break;
      char link[PATH_MAX];
      const ssize_t n = ::readlinkat(dir, component, link, sizeof link);
      if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) break;
      // The rest of the path goes on from where the link leads.
      const std::size_t rest = std::strlen(pending + pos);
      const std::size_t joined = static_cast<std::size_t>(n) + (rest > 0 ? 1 + rest : 0);
      if (joined >= sizeof spliced) break;
      std::memcpy(spliced, link, static_cast<std::size_t>(n));
      if (rest > 0) {
        spliced[n] = '/';
        std::memcpy(spliced + n + 1, pending + pos, rest);
      }
      spliced[joined] = '\0';
      std::memcpy(pending, spliced, joined + 1);
      pos = 0;
      if (link[0] == '/') {
        // An absolute link starts again from the root.
        const int root = open_directory(AT_FDCWD, "/", 0);
        if (root < 0) break;
        ::close(dir);
        dir = root;
      }
      continue;
    }
    if (last) {
      std::memcpy(name, component, size + 1);
      dir_fd = dir;
      return true;
    }
    const int inner = open_directory(dir, component, O_NOFOLLOW);
    if (inner < 0) break;
    ::close(dir);
    dir = inner;
  }
  ::close(dir);
  return false;
}

int inherited_descriptor(const char* path) {
  if (std::strcmp(path, "/dev/stdout") == 0) return 1;
  if (std::strcmp(path, "/dev/stderr") == 0) return 2;
  const char* digits = nullptr;
  if (std::strncmp(path, "/dev/fd/", 8) == 0) digits = path + 8;
  if (std::strncmp(path, "/proc/self/fd/", 14) == 0) digits = path + 14;
  if (digits == nullptr || *digits == '\0') return -1;
  int fd = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || fd > 100000) return -1;
    fd = fd * 10 + (*p - '0');
  }
  return fd;
}

}  // namespace mivlo
