// Which target is replaced, written in place or refused, from what each system knows of it.
#include "files/route.h"

#include <gtest/gtest.h>

namespace mivlo {
namespace {

struct RouteCase {
  const char* name;
  TargetFacts facts;
  Route expected;
};

constexpr TargetFile kAbsent = TargetFile::absent;
constexpr TargetFile kRegular = TargetFile::regular;
constexpr TargetFile kDevice = TargetFile::device;

// A file the user may write and nobody planted, with the new file as far as it got.
constexpr TargetFacts existing(NewFile new_file, bool kept = false, bool same = false) {
  return {.target = kRegular,
          .writable = true,
          .trusted = true,
          .new_file = new_file,
          .attributes_kept = kept,
          .same_file = same};
}

// This helper and the three that follow each change one field of a copy, so they can be nested,
// for example on_dos(existing(...)).
constexpr TargetFacts with_leftover(TargetFacts facts) {
  facts.leftover = true;
  return facts;
}

constexpr TargetFacts on_dos(TargetFacts facts) {
  facts.in_place_allowed = false;
  return facts;
}

constexpr TargetFacts untrusted(TargetFacts facts) {
  facts.trusted = false;
  return facts;
}

constexpr TargetFacts read_only(TargetFacts facts) {
  facts.writable = false;
  return facts;
}

// The target does not exist yet, and the attributes count as kept, since there are none to carry
// over.
constexpr TargetFacts fresh(NewFile new_file) {
  return {.target = kAbsent,
          .writable = true,
          .trusted = true,
          .new_file = new_file,
          .attributes_kept = true};
}

// same_file is the only varying fact: a device the old file was read from must be refused.
constexpr TargetFacts device(bool same = false) {
  return {.target = kDevice, .writable = true, .trusted = true, .same_file = same};
}

// A planted target, a leftover copy, or a target the user may not write is always refused. An
// existing file is replaced only when its attributes can be kept, and this holds even when both
// names are one file. When the new file cannot be made or removed, the write goes in place unless
// the target is the old file, is on DOS, or the disk is full. On DOS a device is still written in
// place.
constexpr RouteCase kCases[] = {
    // An existing file.
    {"OwnFileInWritableDirectory", existing(NewFile::made, true), Route::replace},
    {"BothNamesOneFileReplaced", existing(NewFile::made, true, true), Route::replace},
    {"AttributeThatCannotBeKept", existing(NewFile::made), Route::refuse},
    {"OtherUsersFileWeMayWrite", existing(NewFile::owner_not_kept), Route::in_place},
    {"OtherUsersFileThatIsTheOldFile", existing(NewFile::owner_not_kept, false, true),
     Route::refuse},
    {"ReadOnlyDirectory", existing(NewFile::not_writable), Route::in_place},
    {"ReadOnlyDirectoryOldFile", existing(NewFile::not_writable, false, true), Route::refuse},
    {"AppendOnlyDirectory", existing(NewFile::not_removable), Route::in_place},
    {"AppendOnlyDirectoryOldFile", existing(NewFile::not_removable, false, true), Route::refuse},
    {"FullDisk", existing(NewFile::failed), Route::refuse},
    {"ReadOnlyFile", read_only(existing(NewFile::owner_not_kept)), Route::refuse},
    {"PlantedInStickyDirectory", untrusted(existing(NewFile::owner_not_kept)), Route::refuse},
    {"PlantedEvenIfReplaceable", untrusted(existing(NewFile::made, true)), Route::refuse},
    // A stopped swap's copy of the old file waits beside it (Windows' NAME.mivlo-old).
    {"LeftoverBesideReplaceable", with_leftover(existing(NewFile::made, true)), Route::refuse},
    {"LeftoverBesideReadOnlyDirectory", with_leftover(existing(NewFile::not_writable)),
     Route::refuse},
    {"LeftoverBesideNewName", with_leftover(fresh(NewFile::made)), Route::refuse},
    // A system that never writes a file in place (DOS).
    {"DosReplaces", on_dos(existing(NewFile::made, true)), Route::replace},
    {"DosDirectoryTakesNoFile", on_dos(existing(NewFile::not_writable)), Route::refuse},
    {"DosNewFile", on_dos(fresh(NewFile::made)), Route::replace},
    {"DosDevice", on_dos(device()), Route::in_place},
    // A new name.
    {"NewFile", fresh(NewFile::made), Route::replace},
    {"NewFileInAppendOnlyDirectory", fresh(NewFile::not_removable), Route::in_place},
    {"NewFileInReadOnlyDirectory", fresh(NewFile::not_writable), Route::refuse},
    {"NewFileOnFullDisk", fresh(NewFile::failed), Route::refuse},
    // A device or FIFO.
    {"Device", device(), Route::in_place},
    {"DeviceTheOldFileWasReadFrom", device(true), Route::refuse},
    {"DeviceWeMayNotWrite", read_only(device()), Route::refuse},
    {"DevicePlantedInStickyDirectory", untrusted(device()), Route::refuse},
};

// Each case's name is streamed with its expectation, so a failing row names itself.
TEST(ChooseRoute, Table) {
  for (const RouteCase& c : kCases) {
    EXPECT_EQ(choose_route(c.facts), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace mivlo
