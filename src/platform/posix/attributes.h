// What makes a replacement the same file to everyone as the file it replaces: owner, group,
// permission bits, access ACL and the user's extended attributes.
#pragma once

#include <sys/stat.h>

namespace mivlo {

enum class Kept {
  all,
  not_owner,  // the system will not give the new file the owner or the group
  refused,    // anything else could not be carried over
};

// Carries the attributes of `existing` (whose status is `st`) over to the new file `temp`.
Kept keep_attributes(int existing, const struct stat& st, int temp);

}  // namespace mivlo
