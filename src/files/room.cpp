/*
 * Turns what the system reports into one decision on room: room_needed sizes the file, and
 * has_room_for answers from a reservation or, without one, from the free space.
 */
#include "files/room.h"

namespace mivlo {

std::uint64_t room_needed(Written written, std::uint64_t old_size, std::uint64_t new_size) {
  if (written == Written::in_place && old_size > new_size) return old_size;
  return new_size;
}

bool has_room_for(Written written, std::uint64_t needed, const RoomReport& report) {
  const bool in_place = written == Written::in_place;
  switch (report.reservation) {
    case Reservation::reserved:
      return true;
    case Reservation::none:
      return false;
    case Reservation::failed:
      return !in_place;
    case Reservation::unsupported:
      break;
  }
  // Bytes the file already holds count toward the need: needing 100 while holding 60 lacks 40.
  const std::uint64_t lacking = needed > report.held_bytes ? needed - report.held_bytes : 0;
  if (lacking == 0) return true;
  if (!report.free_known) return !in_place;
  return report.free_bytes >= lacking;
}

}  // namespace mivlo
