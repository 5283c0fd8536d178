// Room on the disk for a target's new content, decided alike on every system from what the
// system reports: the systems only reserve blocks or read the free space.
#pragma once

#include <cstdint>

namespace mivlo {

// How the new content is written.
enum class Written {
  new_file,  // into a file of its own (a replacement, or a file made under its name)
  in_place,  // over the old content, from its first byte
};

// What a request to allocate the blocks of a file without writing them came to.
enum class Reservation {
  reserved,     // the file system allocated them: writes up to that size find them
  none,         // no room (a full disk, a quota reached)
  unsupported,  // the file system reserves nothing, or the system cannot ask it to
  failed,       // another reason (a limit on the size of the user's files, say)
};

// What the system could tell of the room for one file.
struct RoomReport {
  Reservation reservation = Reservation::unsupported;
  bool free_known = false;       // the volume's free space could be read
  std::uint64_t free_bytes = 0;  // free for the user on the file's volume
  std::uint64_t held_bytes = 0;  // what the file already occupies there
};

// The bytes a file must be able to hold: a file written in place holds the longer of its old and
// its new content until it is cut after the last write.
std::uint64_t room_needed(Written written, std::uint64_t old_size, std::uint64_t new_size);

// Whether the new content may be written. A file written in place keeps the only copy of the old
// content: it is written only where the room is reserved or the free space is known to cover
// what it lacks. A new file risks nothing that is kept, and is refused only for a disk known
// to be full; a failure of its writes names its record, and it goes or is emptied.
bool has_room_for(Written written, std::uint64_t needed, const RoomReport& report);

}  // namespace mivlo
