#include "platform/posix/trust.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace mivlo {

namespace {

bool is_member_of(gid_t group) {
  if (group == ::getegid()) return true;
  static gid_t groups[NGROUPS_MAX];
  const int count = ::getgroups(NGROUPS_MAX, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

}  // namespace

bool is_trusted_entry(int dir_fd, const struct stat& entry) {
  struct stat dir;
  if (::fstat(dir_fd, &dir) != 0) return false;
  // A link is followed under the protected-symlinks rule, which knows world-writable directories
  // only; a file, FIFO or device is written under the protected-regular and protected-FIFO rules
  // at their setting 2, which know group-writable ones too.
  const mode_t others = S_ISLNK(entry.st_mode) ? S_IWOTH : S_IWGRP | S_IWOTH;
  if ((dir.st_mode & S_ISVTX) == 0 || (dir.st_mode & others) == 0) return true;
  return entry.st_uid == ::geteuid() || entry.st_uid == dir.st_uid;
}

bool may_write(int dir_fd, const char* name, const struct stat& st, int no_follow) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  const int follow = no_follow == O_NOFOLLOW ? AT_SYMLINK_NOFOLLOW : 0;
  return ::faccessat(dir_fd, name, W_OK, AT_EACCESS | follow) == 0;
}

bool can_keep_owner(const struct stat& st) {
  const uid_t user = ::geteuid();
  return user == 0 || (st.st_uid == user && is_member_of(st.st_gid));
}

}  // namespace mivlo
