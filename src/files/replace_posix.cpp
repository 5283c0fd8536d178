#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "files/replace.h"

namespace mivlo {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kNameMax = 255;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file a signal handler must remove; armed only while the file exists.
char g_cleanup_path[PATH_MAX];
volatile sig_atomic_t g_cleanup_armed = 0;

void on_fatal_signal(int sig) {
  if (g_cleanup_armed) ::unlink(g_cleanup_path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered once the handler returns, so the process ends by this signal
}

// Keeps the cleanup signals out while the temporary file comes into being or goes away, so
// that a handler never sees a file it does not know of.
class SignalGuard {
 public:
  SignalGuard() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalGuard() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  sigset_t old_;
};

bool copy_path(char (&dst)[PATH_MAX], const char* src) {
  const std::size_t n = std::strlen(src);
  if (n >= PATH_MAX) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

// Length of the directory part of `path`, its last slash included (0 when there is none).
std::size_t dir_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Follows symbolic links until the path names something that is not a link (or nothing).
bool resolve_links(const char* path, char (&out)[PATH_MAX]) {
  if (!copy_path(out, path)) return false;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(out, link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    if (link[0] == '/') {
      std::memcpy(out, link, static_cast<std::size_t>(n) + 1);
      continue;
    }
    // A relative link is relative to the directory of the link.
    const std::size_t dir = dir_length(out);
    if (dir + static_cast<std::size_t>(n) >= PATH_MAX) return false;
    std::memcpy(out + dir, link, static_cast<std::size_t>(n) + 1);
  }
  return false;  // a loop of links
}

// The descriptor a path like /dev/stdout or /dev/fd/3 stands for, or -1.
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

unsigned random_word() {
  unsigned word = 0;
  if (::getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) {
    return word;
  }
  static unsigned counter = 0;
  return static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr)) ^
         ++counter;
}

// Creates ".<name>.<random>.tmp" beside the final path, exclusively and owner-only.
int create_temporary(Target& target) {
  const char* final_path = target.final_path;
  const std::size_t dir = dir_length(final_path);
  const char* name = final_path + dir;
  std::size_t name_len = std::strlen(name);
  const std::size_t extra = 1 + 1 + 8 + 4;  // ".", ".", 8 hex digits, ".tmp"
  if (name_len + extra > kNameMax) name_len = kNameMax - extra;
  if (dir + name_len + extra >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::snprintf(target.temp_path, sizeof target.temp_path, "%.*s.%.*s.%08x.tmp",
                  static_cast<int>(dir), final_path, static_cast<int>(name_len), name,
                  random_word());
    SignalGuard guard;
    const int fd = ::open(target.temp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      std::memcpy(g_cleanup_path, target.temp_path, sizeof g_cleanup_path);
      g_cleanup_armed = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void remove_temporary(Target& target) {
  SignalGuard guard;
  ::unlink(target.temp_path);
  g_cleanup_armed = 0;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Where the target is not a regular file that may be replaced: a device or FIFO.
bool open_device(Target& target) {
  target.fd = ::open(target.final_path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  target.kind = TargetKind::device;
  return target.fd >= 0;
}

bool writable(const char* path, const struct stat& st) {
  // No write bit at all makes a file read-only for root too, as on the diskette systems.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

void sync_directory(const char* path) {
  char dir[PATH_MAX];
  const std::size_t n = dir_length(path);
  if (n == 0) {
    dir[0] = '.', dir[1] = '\0';
  } else {
    std::memcpy(dir, path, n);
    dir[n] = '\0';
  }
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the new content is already in place
  ::close(fd);
}

bool is_regular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool open_target(const char* path, Target& target) {
  if (path[0] == '\0') return false;

  const int inherited = inherited_descriptor(path);
  if (inherited >= 0) {
    const int flags = ::fcntl(inherited, F_GETFL);
    if (flags >= 0) {
      target.fd = inherited;
      target.kind = TargetKind::inherited;
      return (flags & O_ACCMODE) != O_RDONLY;
    }
  }

  if (!resolve_links(path, target.final_path)) return false;
  const char* final_path = target.final_path;
  const std::size_t name_at = dir_length(final_path);
  if (final_path[name_at] == '\0') return false;  // names a directory

  struct stat st;
  if (::stat(final_path, &st) != 0) {
    if (errno != ENOENT) return false;
    target.fd = create_temporary(target);
    if (target.fd < 0) return false;
    target.kind = TargetKind::temporary;
    if (::fchmod(target.fd, 0666 & ~current_umask()) != 0) {
      // Without the usual permissions the user would find a surprising new file.
      abort_target(target, kSystemFileOps);
      return false;
    }
    return true;
  }

  if (S_ISDIR(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode)) return open_device(target);
  if (!writable(final_path, st)) return false;

  target.fd = create_temporary(target);
  if (target.fd >= 0) {
    target.kind = TargetKind::temporary;
    if (::geteuid() == 0 && ::fchown(target.fd, st.st_uid, st.st_gid) != 0) {
      abort_target(target, kSystemFileOps);
      return false;
    }
    if (::fchmod(target.fd, st.st_mode & 07777) != 0) {
      abort_target(target, kSystemFileOps);
      return false;
    }
    return true;
  }
  // Only a directory we may not write forces writing the file in place; any other reason
  // to fail (a full disk, say) would fail the in-place write too, after truncating it.
  if (errno != EACCES && errno != EPERM) return false;
  target.fd = ::open(final_path, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  target.kind = TargetKind::in_place;
  return target.fd >= 0;
}

CommitResult commit_target(Target& target, const FileOps& ops) {
  switch (target.kind) {
    case TargetKind::inherited:
      // Not ours to close; a regular file behind it is still made durable.
      if (is_regular(target.fd) && ops.fsync(target.fd) != 0) return CommitResult::sync_failed;
      return CommitResult::ok;
    case TargetKind::device:
    case TargetKind::in_place: {
      const bool synced = !is_regular(target.fd) || ops.fsync(target.fd) == 0;
      const bool closed = ops.close(target.fd) == 0;
      target.fd = -1;
      return synced && closed ? CommitResult::ok : CommitResult::sync_failed;
    }
    case TargetKind::temporary:
      break;
  }

  if (ops.fsync(target.fd) != 0) {
    abort_target(target, ops);
    return CommitResult::sync_failed;
  }
  const int closed = ops.close(target.fd);
  target.fd = -1;
  if (closed != 0) {
    remove_temporary(target);
    return CommitResult::sync_failed;
  }
  {
    SignalGuard guard;
    if (ops.rename(target.temp_path, target.final_path) != 0) {
      ::unlink(target.temp_path);
      g_cleanup_armed = 0;
      return CommitResult::rename_failed;
    }
    g_cleanup_armed = 0;
  }
  sync_directory(target.final_path);
  return CommitResult::ok;
}

void abort_target(Target& target, const FileOps& ops) {
  if (target.kind != TargetKind::inherited && target.fd >= 0) ops.close(target.fd);
  target.fd = -1;
  if (target.kind == TargetKind::temporary) remove_temporary(target);
}

void install_cleanup_handlers() {
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigfillset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace mivlo
