// Whose files the program may write, and follow links through: the kernel's protection rules
// for shared directories, permission bits, owners and groups.
#pragma once

#include <sys/stat.h>

namespace mivlo {

// The kernel's protected-symlinks, protected-regular and protected-FIFO rules at their strictest
// setting, applied whatever the system's setting and also for root: in a sticky directory that
// everyone may write (such as /tmp) a link is followed only when it belongs to the user or to
// the directory's owner, and in one that its group or everyone may write (a team's drop folder,
// mode 1770) an existing file, FIFO or device is written only then. Nobody can plant a link
// there for us to follow, or a file for us to pour the data into.
bool is_trusted_entry(int dir_fd, const struct stat& entry);

// Whether the user may write `name` in `dir_fd` (a link followed unless `no_follow` is
// O_NOFOLLOW). No write bit at all makes a file read-only for root too, as on the diskette
// systems.
bool may_write(int dir_fd, const char* name, const struct stat& st, int no_follow);

// Whether a new file made by the user can have the owner and group of `st`: root can give any,
// others their own user and a group they belong to.
bool can_keep_owner(const struct stat& st);

}  // namespace mivlo
