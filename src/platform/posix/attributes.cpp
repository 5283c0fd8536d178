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

}  // namespace mivlo
