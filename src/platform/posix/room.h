// Room on the disk for the whole new content, taken before the first byte is written: a file
// written where it stands is never left cut short by a full disk.
#pragma once

#include <cstddef>

namespace mivlo {

// Reserves room in the open regular file `fd` for `size` bytes from offset 0, without changing
// its size: the file system allocates the blocks now, so later writes up to `size` find them.
// Where the file system cannot reserve, its free space is compared with what the file lacks.
// False when there is no room, or when it cannot be told; errno then says why (EFBIG: beyond
// a limit on the size of the user's files).
bool reserve_room(int fd, std::size_t size);

}  // namespace mivlo
