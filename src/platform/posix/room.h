// What Linux tells of the room on the disk for a target's content: the blocks reserved before
// the first byte is written, or the free space where nothing can be reserved. The rule that
// decides from it is portable (files/room.h).
#pragma once

#include <cstddef>

#include "files/room.h"

namespace mivlo {

// Reserves room in the open regular file `fd` for `size` bytes from offset 0, without changing
// its size.
Reservation reserve_room(int fd, std::size_t size);

// The file system's free space for the user and what `fd` already occupies, into `report`;
// left unknown when either cannot be read. Best effort: a copy-on-write file system may need
// more.
void read_free_space(int fd, RoomReport& report);

}  // namespace mivlo
