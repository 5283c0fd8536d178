// Which file a descriptor stands for, and whether two are one: by device and inode, a block
// device by its number, a file seen through an overlay by what the overlay leaves of its inode.
#pragma once

#include <sys/stat.h>

#include "files/file_service.h"

namespace mivlo {

// Which file the descriptor `fd`, whose status is `st`, stands for: a block device by its device
// number, whichever node reached it; a file of an overlay as one that may be its layer's file.
FileIdentity identity_of(int fd, const struct stat& st);

// Whether two identities told by identity_of are one file.
bool same_file(const FileIdentity& a, const FileIdentity& b);

}  // namespace mivlo
