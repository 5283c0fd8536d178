// A target written where it stands: written under an exclusive lock, so that two runs never mix
// their records, from its first byte over the old ones, and cut to the new length only after
// the last write.
#pragma once

#include <sys/stat.h>

namespace mivlo {

// Opens `name` in `dir_fd` for writing (`no_follow`: O_NOFOLLOW, or 0 to follow a kernel's
// link) and locked, its content untouched, provided it is still the file `st` describes; the
// lock holds until the descriptor is closed. The descriptor, or -1.
int open_in_place(int dir_fd, const char* name, const struct stat& st, int no_follow);

}  // namespace mivlo
