#include "files/replace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace mivlo {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kNameMax = 255;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file a signal handler must remove, by its name in its directory; armed only
// while the file exists.
int g_cleanup_dir = -1;
char g_cleanup_name[kNameMax + 1];
volatile sig_atomic_t g_cleanup_armed = 0;

void on_fatal_signal(int sig) {
  if (g_cleanup_armed) ::unlinkat(g_cleanup_dir, g_cleanup_name, 0);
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

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int open_directory(int dir_fd, const char* name, int extra_flags) {
  return ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags);
}

// The kernel's protected-symlinks and protected-regular rules, applied whatever the system's
// setting and also for root: in a sticky, world-writable directory (such as /tmp) a link is
// followed, and an existing file written, only when it belongs to the user or to the
// directory's owner. Nobody can plant a link there for us to follow, or a file for us to pour
// the data into.
bool is_trusted_entry(int dir_fd, const struct stat& entry) {
  struct stat dir;
  if (::fstat(dir_fd, &dir) != 0) return false;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return entry.st_uid == ::geteuid() || entry.st_uid == dir.st_uid;
}

// Walks `path` a component at a time, following symbolic links by hand, and ends holding the
// directory of the file it finally names (`dir_fd`) and that file's name there (`name`, room for
// kNameMax bytes and a NUL). The file itself need not exist. False for a path that names a
// directory, a missing or unsearchable directory, a loop of links, a link that may not be followed,
// a name too long.
bool locate(const char* path, int& dir_fd, char* name) {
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

// Creates ".<name>.<random>.tmp" beside the final file, exclusively and owner-only.
int create_temporary(Target& target) {
  const char* name = target.final_path;
  std::size_t name_len = std::strlen(name);
  const std::size_t extra = 1 + 1 + 8 + 4;  // ".", ".", 8 hex digits, ".tmp"
  if (name_len + extra > kNameMax) name_len = kNameMax - extra;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::snprintf(target.temp_path, sizeof target.temp_path, ".%.*s.%08x.tmp",
                  static_cast<int>(name_len), name, random_word());
    SignalGuard guard;
    const int fd =
        ::openat(target.dir_fd, target.temp_path,
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      g_cleanup_dir = target.dir_fd;
      std::memcpy(g_cleanup_name, target.temp_path, std::strlen(target.temp_path) + 1);
      g_cleanup_armed = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives up the temporary file but keeps the directory, for a write in place after it.
void discard_temporary(Target& target) {
  close_fd(target.fd);
  remove_temporary(target);
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool writable(int dir_fd, const char* name, const struct stat& st) {
  // No write bit at all makes a file read-only for root too, as on the diskette systems.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(dir_fd, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool is_member_of(gid_t group) {
  if (group == ::getegid()) return true;
  static gid_t groups[NGROUPS_MAX];
  const int count = ::getgroups(NGROUPS_MAX, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Extended attributes that belong to the file rather than to the system: its access ACL and the
// user's own attributes. Security labels are the system's policy, as for any new file.
constexpr char kAccessAcl[] = "system.posix_acl_access";

bool is_kept_attribute(const char* name) {
  return std::strcmp(name, kAccessAcl) == 0 || std::strncmp(name, "user.", 5) == 0;
}

// Room for any list of names and any one value the system allows (64 KiB each on Linux).
char g_attribute_names[65536];
char g_attribute_value[65536];

enum class Kept { all, not_owner, refused };

// Makes the temporary file the same file to everyone as `existing`: owner, group, permission
// bits, access ACL and user attributes. `not_owner` when the system will not give it the owner
// or the group; `refused` when anything else cannot be carried over.
Kept keep_attributes(int existing, const struct stat& st, int temp) {
  const bool root = ::geteuid() == 0;
  if (::fchown(temp, root ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) != 0) {
    // EINVAL: an owner that has no number here, as in a user namespace.
    return errno == EPERM || errno == EINVAL ? Kept::not_owner : Kept::refused;
  }

  ssize_t listed = ::flistxattr(existing, g_attribute_names, sizeof g_attribute_names);
  if (listed < 0) {
    if (errno != ENOTSUP) return Kept::refused;
    listed = 0;
  }
  // A default ACL of the directory gives a new file an access ACL the old one did not have.
  bool has_acl = false;
  for (const char* name = g_attribute_names; name < g_attribute_names + listed;
       name += std::strlen(name) + 1) {
    has_acl = has_acl || std::strcmp(name, kAccessAcl) == 0;
  }
  if (!has_acl && ::fremovexattr(temp, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return Kept::refused;
  }

  if (::fchmod(temp, st.st_mode & 07777) != 0) return Kept::refused;
  for (const char* name = g_attribute_names; name < g_attribute_names + listed;
       name += std::strlen(name) + 1) {
    if (!is_kept_attribute(name)) continue;
    const ssize_t size = ::fgetxattr(existing, name, g_attribute_value, sizeof g_attribute_value);
    if (size < 0 ||
        ::fsetxattr(temp, name, g_attribute_value, static_cast<std::size_t>(size), 0) != 0) {
      return Kept::refused;
    }
  }

  // Whatever the system silently dropped (a set-group-ID bit, say) is a refusal too.
  struct stat now;
  if (::fstat(temp, &now) != 0 || now.st_uid != st.st_uid || now.st_gid != st.st_gid ||
      (now.st_mode & 07777) != (st.st_mode & 07777)) {
    return Kept::refused;
  }
  return Kept::all;
}

// The target truncated and written where it stands, under an exclusive lock held until it is
// closed, so that two runs never mix their records. Never the version-1 file itself: a failed
// write would leave a fragment of the only copy.
bool open_in_place(Target& target, const struct stat& st, const FileIdentity& source) {
  if (identity_of(st).same_as(source)) return false;
  // Non-blocking until it is known to be the file looked at: a FIFO put in its place must not
  // keep the open waiting for a reader.
  const int fd = ::openat(target.dir_fd, target.final_path,
                          O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat now;
  int locked = -1;
  if (::fstat(fd, &now) == 0 && same_file(now, st) && ::fcntl(fd, F_SETFL, 0) == 0) {
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (locked != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  target.fd = fd;
  target.kind = TargetKind::in_place;
  return true;
}

// An existing regular file that we may write: replaced by a temporary file that carries all of
// its attributes, or written in place where that cannot be (a directory we may not write, an
// owner or group we cannot give).
bool open_existing(Target& target, const FileIdentity& source) {
  // Opened as it stands, only to read its attributes and to know it by its inode.
  constexpr int kPeek = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int existing = ::openat(target.dir_fd, target.final_path, O_RDONLY | kPeek);
  if (existing < 0 && errno == EACCES) {
    existing = ::openat(target.dir_fd, target.final_path, O_WRONLY | kPeek);
  }
  if (existing < 0) return false;
  struct stat st;
  if (::fstat(existing, &st) != 0 || !S_ISREG(st.st_mode) || !is_trusted_entry(target.dir_fd, st)) {
    ::close(existing);
    return false;
  }

  const uid_t user = ::geteuid();
  bool in_place = !(user == 0 || (st.st_uid == user && is_member_of(st.st_gid)));
  if (!in_place) {
    target.fd = create_temporary(target);
    if (target.fd < 0) {
      // Only a directory we may not write (or one mounted read-only around a writable file)
      // sends the file to be written in place; any other reason (a full disk, say) would fail
      // that write too, after truncating the file.
      in_place = errno == EACCES || errno == EPERM || errno == EROFS;
    } else {
      target.kind = TargetKind::temporary;
      const Kept kept = keep_attributes(existing, st, target.fd);
      if (kept != Kept::all) discard_temporary(target);
      in_place = kept == Kept::not_owner;
      if (kept == Kept::all) {
        ::close(existing);
        target.set_id_mode = (st.st_mode & (S_ISUID | S_ISGID)) != 0 ? st.st_mode & 07777 : 0;
        return true;
      }
    }
  }
  ::close(existing);
  return in_place && open_in_place(target, st, source);
}

// A descriptor written where it stands must not be the version-1 file (or the disk it was read
// from): a failed write would leave a fragment of the only copy.
bool is_source(int fd, const FileIdentity& source) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return false;
  return identity_of(st).same_as(source);
}

}  // namespace

bool open_target(const char* path, const FileIdentity& source, Target& target) {
  if (path[0] == '\0') return false;

  const int inherited = inherited_descriptor(path);
  if (inherited >= 0) {
    const int flags = ::fcntl(inherited, F_GETFL);
    if (flags >= 0) {
      target.fd = inherited;
      target.kind = TargetKind::inherited;
      return (flags & O_ACCMODE) != O_RDONLY && !is_source(inherited, source);
    }
  }

  static_assert(sizeof target.final_path > kNameMax);
  if (!locate(path, target.dir_fd, target.final_path)) return false;
  bool opened = false;
  struct stat st;
  if (::fstatat(target.dir_fd, target.final_path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      target.fd = create_temporary(target);
      target.kind = TargetKind::temporary;
      // A plain create's permissions, so that the user finds no surprising new file.
      opened = target.fd >= 0;
      if (opened && ::fchmod(target.fd, 0666 & ~current_umask()) != 0) {
        abort_target(target, kSystemFileOps);
        opened = false;
      }
    }
  } else if (S_ISREG(st.st_mode)) {
    opened = writable(target.dir_fd, target.final_path, st) && open_existing(target, source);
  } else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) &&
             writable(target.dir_fd, target.final_path, st)) {
    // A device or FIFO: written directly, never replaced.
    target.fd =
        ::openat(target.dir_fd, target.final_path, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    target.kind = TargetKind::device;
    opened = target.fd >= 0;
    if (opened && is_source(target.fd, source)) {
      abort_target(target, kSystemFileOps);
      opened = false;
    }
  }
  if (!opened) close_fd(target.dir_fd);
  return opened;
}

bool needs_sync(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

bool finish_content(Target& target) {
  if (target.set_id_mode == 0) return true;
  // A write by anyone but root clears the set-ID bits: they go back once the content is written.
  struct stat st;
  return ::fchmod(target.fd, target.set_id_mode) == 0 && ::fstat(target.fd, &st) == 0 &&
         (st.st_mode & 07777) == target.set_id_mode;
}

bool put_in_place(Target& target, const FileOps& ops) {
  SignalGuard guard;
  const bool renamed = ops.rename(target.dir_fd, target.temp_path, target.final_path) == 0;
  if (!renamed) ::unlinkat(target.dir_fd, target.temp_path, 0);
  g_cleanup_armed = 0;
  return renamed;
}

void remove_temporary(Target& target) {
  SignalGuard guard;
  ::unlinkat(target.dir_fd, target.temp_path, 0);
  g_cleanup_armed = 0;
}

void sync_directory(Target& target) {
  // The held descriptor only names the directory; syncing needs it open.
  const int fd = ::openat(target.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the new content is already in place
  ::close(fd);
}

void release_target(Target& target) {
  close_fd(target.dir_fd);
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
