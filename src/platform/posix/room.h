// Room on the disk for the whole new content, taken before the first byte is written: a file
// written where it stands is never left cut short by a full disk.
#pragma once

#include <cstddef>

namespace mivlo {

enum class Room {
  reserved,     // the file system allocated the blocks: writes up to the size find them
  none,         // no room (a full disk, a quota reached)
  unsupported,  // the file system reserves nothing (some FUSE and network ones)
  failed,       // another reason (a limit on the size of the user's files, say)
};

// Reserves room in the open regular file `fd` for `size` bytes from offset 0, without changing
// its size.
Room reserve_room(int fd, std::size_t size);

// Where nothing can be reserved: whether the file system's free space covers what the file
// lacks of `size` bytes. False also when it cannot be told. Best effort: a copy-on-write file
// system may need more.
bool free_space_covers(int fd, std::size_t size);

}  // namespace mivlo
