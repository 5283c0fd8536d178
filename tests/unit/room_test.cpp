// Whether a target's new content may be written, from what each system tells of the room.
#include "files/room.h"

#include <gtest/gtest.h>

namespace mivlo {
namespace {

// The second count is the target's current length and the third the new content's length. In
// place, the target must hold the longer of the two, for example 900 for either order of 900 and
// 400. A new file needs only the new length.
TEST(RoomNeeded, InPlaceHoldsTheLongerContentANewFileOnlyTheNew) {
  EXPECT_EQ(room_needed(Written::in_place, 900, 400), 900u);
  EXPECT_EQ(room_needed(Written::in_place, 400, 900), 900u);
  EXPECT_EQ(room_needed(Written::new_file, 900, 400), 400u);
  EXPECT_EQ(room_needed(Written::new_file, 0, 0), 0u);
}

struct RoomCase {
  const char* name;
  Written written;
  std::uint64_t needed;
  RoomReport report;
  bool expected;
};

constexpr Reservation kReserved = Reservation::reserved;
constexpr Reservation kNone = Reservation::none;
constexpr Reservation kUnsupported = Reservation::unsupported;
constexpr Reservation kFailed = Reservation::failed;
constexpr Written kNew = Written::new_file;
constexpr Written kInPlace = Written::in_place;

// Reservation is unsupported here, so the answer must come from the free and held byte counts.
constexpr RoomReport free_space(std::uint64_t free, std::uint64_t held = 0) {
  return {.reservation = kUnsupported, .free_known = true, .free_bytes = free, .held_bytes = held};
}

// When nothing could be reserved or measured, an in-place write is refused and a new file is
// allowed. Once free space is known, the free bytes plus the bytes the target already holds must
// reach what is needed, for example 500 + 400 = 900 passes and 499 + 400 falls one short. Holding
// at least the needed amount passes with no free space at all.
const RoomCase kCases[] = {
    {"reserved in place", kInPlace, 900, {.reservation = kReserved}, true},
    {"reserved new", kNew, 900, {.reservation = kReserved}, true},
    {"full disk in place", kInPlace, 900, {.reservation = kNone}, false},
    {"full disk new", kNew, 900, {.reservation = kNone}, false},
    // A limit on the size of the user's files: the old content is not risked, a new file is
    // left to its writes.
    {"reservation failed in place", kInPlace, 900, {.reservation = kFailed}, false},
    {"reservation failed new", kNew, 900, {.reservation = kFailed}, true},
    {"free space unknown in place", kInPlace, 900, {.reservation = kUnsupported}, false},
    {"free space unknown new", kNew, 900, {.reservation = kUnsupported}, true},
    {"nothing lacking, free space unknown",
     kInPlace,
     900,
     {.reservation = kUnsupported, .held_bytes = 900},
     true},
    {"free space covers all", kNew, 900, free_space(900), true},
    {"free space one byte short", kNew, 900, free_space(899), false},
    {"free space covers what the file lacks", kInPlace, 900, free_space(500, 400), true},
    {"free space one byte short of what it lacks", kInPlace, 900, free_space(499, 400), false},
    {"holds more than needed, no free space", kInPlace, 900, free_space(0, 4096), true},
};

TEST(HasRoomFor, DecidesFromWhatTheSystemReports) {
  for (const RoomCase& c : kCases) {
    EXPECT_EQ(has_room_for(c.written, c.needed, c.report), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace mivlo
