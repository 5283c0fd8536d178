// What makes a replacement the same file to everyone as the file it replaces: owner, group,
// permission bits, access ACL and the user's extended attributes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace mivlo {

enum class Kept {
  all,
  not_owner,  // the system will not give the new file the owner or the group
  refused,    // anything else could not be carried over
};

// The calls that change a file's owner and group and its permission bits: the system's, or a
// test's stand-ins that fail. Some file systems refuse every such change, needed or not (exFAT
// through FUSE: EPERM; fusefat: ENOSYS), so neither is made when the file already has the value.
struct AttributeCalls {
  int (*change_owner)(int fd, uid_t owner, gid_t group) = ::fchown;
  int (*change_mode)(int fd, mode_t mode) = ::fchmod;
};

// Carries the attributes of `existing` (whose status is `st`) over to the new file `temp`.
Kept keep_attributes(int existing, const struct stat& st, int temp, const AttributeCalls& calls);

// Gives the open file `fd` the permission bits `mode` unless it has them already; true when it
// has them in the end.
bool set_mode(int fd, mode_t mode, const AttributeCalls& calls);

}  // namespace mivlo
