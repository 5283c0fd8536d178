#include "platform/posix/attributes.h"

#include <errno.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>

namespace mivlo {

namespace {

// Extended attributes that belong to the file rather than to the system: its access ACL and the
// user's own attributes. Security labels are the system's policy, as for any new file.
constexpr char kAccessAcl[] = "system.posix_acl_access";

bool is_kept_attribute(const char* name) {
  return std::strcmp(name, kAccessAcl) == 0 || std::strncmp(name, "user.", 5) == 0;
}

// Room for any list of names and any one value the system allows (64 KiB each on Linux).
char g_attribute_names[65536];
char g_attribute_value[65536];

}  // namespace

bool set_mode(int fd, mode_t mode, const AttributeCalls& calls) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_mode & 07777) == mode) return true;
  return calls.change_mode(fd, mode) == 0 && ::fstat(fd, &now) == 0 &&
         (now.st_mode & 07777) == mode;
}

Kept keep_attributes(int existing, const struct stat& st, int temp, const AttributeCalls& calls) {
  // Root gives any owner; anyone else makes files of their own and may only change the group.
  const bool root = ::geteuid() == 0;
  struct stat made;
  if (::fstat(temp, &made) != 0) return Kept::refused;
  if ((root && made.st_uid != st.st_uid) || made.st_gid != st.st_gid) {
    if (calls.change_owner(temp, root ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) != 0) {
      // EINVAL: an owner that has no number here, as in a user namespace.
      return errno == EPERM || errno == EINVAL ? Kept::not_owner : Kept::refused;
    }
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

  // Checked against the file as it is now: a change of group may have cleared set-ID bits.
  if (!set_mode(temp, st.st_mode & 07777, calls)) return Kept::refused;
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

}  // namespace mivlo
