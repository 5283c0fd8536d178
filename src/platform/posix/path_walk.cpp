#include "platform/posix/path_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/trust.h"

namespace mivlo {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr long kProcSuperMagic = 0x9fa0;
constexpr unsigned long kNoSymFollow = 0x2000;  // ST_NOSYMFOLLOW of statfs's f_flags

int open_directory(int dir_fd, const char* name, int extra_flags) {
  return ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags);
}

// The walk's state: the directory reached so far, and the links followed on the way.
struct Walk {
  int dir = -1;
  int hops = 0;
  Located& where;

  void move_to(int inner) {
    ::close(dir);
    dir = inner;
  }
};

bool on_proc(int dir_fd) {
  struct statfs fs;
  return ::fstatfs(dir_fd, &fs) == 0 && fs.f_type == kProcSuperMagic;
}

bool follows_no_links(int dir_fd) {
  struct statfs fs;
  return ::fstatfs(dir_fd, &fs) != 0 || (fs.f_flags & kNoSymFollow) != 0;
}

// N for a decimal N, else -1.
int parse_descriptor(const char* digits) {
  if (*digits == '\0') return -1;
  int fd = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || fd > 100000) return -1;
    fd = fd * 10 + (*p - '0');
  }
  return fd;
}

bool same_directory(int dir_fd, const char* path) {
  struct stat a, b;
  return ::fstat(dir_fd, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// N, when `name` is a descriptor N in the process's (or the thread's) own fd directory.
int own_descriptor(int dir_fd, const char* name) {
  if (!same_directory(dir_fd, "/proc/self/fd") && !same_directory(dir_fd, "/proc/thread-self/fd")) {
    return -1;
  }
  const int fd = parse_descriptor(name);
  return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

bool walk(Walk& w, const char* path, bool names_final);

// Follows the link `name` of the current directory: to a directory, or, where `final`, to the
// final file.
bool follow_link(Walk& w, const char* name, const struct stat& st, bool final) {
  if (++w.hops > kMaxLinkHops || !is_trusted_entry(w.dir, st) || follows_no_links(w.dir)) {
    return false;
  }
  if (on_proc(w.dir)) {
    // The kernel's own links (a process's root or working directory, its descriptors) are
    // resolved by the kernel: their text would name another file, or none.
    if (!final) {
      const int inner = open_directory(w.dir, name, 0);
      if (inner < 0) return false;
      w.move_to(inner);
      return true;
    }
    w.where.own_descriptor = own_descriptor(w.dir, name);
    w.where.through_kernel_link = w.where.own_descriptor < 0;
    std::memcpy(w.where.name, name, std::strlen(name) + 1);
    return true;
  }
  char text[PATH_MAX];
  const ssize_t n = ::readlinkat(w.dir, name, text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
  text[n] = '\0';
  // Each link's text is walked on its own, from the link's directory, so that no joined path
  // has to fit a buffer: whatever the kernel resolves, this resolves.
  return walk(w, text, final);
}

// Enters the component `name` of the current directory, following a link.
bool enter(Walk& w, const char* name) {
  if (std::strcmp(name, ".") == 0) return true;
  if (std::strcmp(name, "..") != 0) {
    struct stat st;
    if (::fstatat(w.dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return follow_link(w, name, st, false);
  }
  const int inner = open_directory(w.dir, name, O_NOFOLLOW);
  if (inner < 0) return false;
  w.move_to(inner);
  return true;
}

// The final component: a file to write, one to create, or a link to follow to it.
bool reach_final(Walk& w, const char* name) {
  struct stat st;
  if (::fstatat(w.dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return false;
  } else if (S_ISLNK(st.st_mode)) {
    return follow_link(w, name, st, true);
  }
  std::memcpy(w.where.name, name, std::strlen(name) + 1);
  return true;
}

// Walks `path` from the current directory (from the root when it is absolute). With
// `names_final`, its last component is the final file; otherwise the whole path leads to a
// directory.
bool walk(Walk& w, const char* path, bool names_final) {
  if (path[0] == '/') {
    const int root = open_directory(AT_FDCWD, "/", 0);
    if (root < 0) return false;
    w.move_to(root);
  }
  std::size_t pos = 0;
  for (;;) {
    while (path[pos] == '/') ++pos;
    // A path that ends here names a directory: only a link on the way may.
    if (path[pos] == '\0') return !names_final;
    const std::size_t start = pos;
    while (path[pos] != '\0' && path[pos] != '/') ++pos;
    const std::size_t size = pos - start;
    if (size > kNameMax) return false;
    char component[kNameMax + 1];
    std::memcpy(component, path + start, size);
    component[size] = '\0';
    const bool slash_after = path[pos] == '/';
    while (path[pos] == '/') ++pos;
    if (names_final && path[pos] == '\0') {
      // A final ".", ".." or a trailing slash names a directory.
      if (slash_after || std::strcmp(component, ".") == 0 || std::strcmp(component, "..") == 0) {
        return false;
      }
      return reach_final(w, component);
    }
    if (!enter(w, component)) return false;
  }
}

}  // namespace

bool locate(const char* path, Located& where) {
  where = Located{};
  if (path[0] == '\0') return false;
  Walk w{open_directory(AT_FDCWD, path[0] == '/' ? "/" : ".", 0), 0, where};
  if (w.dir < 0) return false;
  if (!walk(w, path, true)) {
    ::close(w.dir);
    return false;
  }
  where.dir_fd = w.dir;
  return true;
}

int inherited_descriptor(const char* path) {
  if (std::strcmp(path, "/dev/stdout") == 0) return 1;
  if (std::strcmp(path, "/dev/stderr") == 0) return 2;
  const char* digits = nullptr;
  if (std::strncmp(path, "/dev/fd/", 8) == 0) digits = path + 8;
  if (std::strncmp(path, "/proc/self/fd/", 14) == 0) digits = path + 14;
  return digits == nullptr ? -1 : parse_descriptor(digits);
}

}  // namespace mivlo
