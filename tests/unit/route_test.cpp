// Which existing target is replaced, written in place or refused, from what is known of it.
#include "files/route.h"

#include <gtest/gtest.h>

namespace mivlo {
namespace {

struct RouteCase {
  const char* name;
  TargetFacts facts;
  Route expected;
};

// writable, trusted, new file, attributes kept, same file as the version-1 file
constexpr RouteCase kCases[] = {
    {"OwnFileInWritableDirectory", {true, true, NewFile::made, true, false}, Route::replace},
    {"BothNamesOneFileReplaced", {true, true, NewFile::made, true, true}, Route::replace},
    {"AttributeThatCannotBeKept", {true, true, NewFile::made, false, false}, Route::refuse},
    {"OtherUsersFileWeMayWrite",
     {true, true, NewFile::owner_not_kept, false, false},
     Route::in_place},
    {"OtherUsersFileThatIsTheOldFile",
     {true, true, NewFile::owner_not_kept, false, true},
     Route::refuse},
    {"ReadOnlyDirectory", {true, true, NewFile::not_writable, false, false}, Route::in_place},
    {"ReadOnlyDirectoryOldFile", {true, true, NewFile::not_writable, false, true}, Route::refuse},
    {"AppendOnlyDirectory", {true, true, NewFile::not_removable, false, false}, Route::in_place},
    {"AppendOnlyDirectoryOldFile",
     {true, true, NewFile::not_removable, false, true},
     Route::refuse},
    {"FullDisk", {true, true, NewFile::failed, false, false}, Route::refuse},
    {"ReadOnlyFile", {false, true, NewFile::owner_not_kept, false, false}, Route::refuse},
    {"PlantedInStickyDirectory",
     {true, false, NewFile::owner_not_kept, false, false},
     Route::refuse},
    {"PlantedEvenIfReplaceable", {true, false, NewFile::made, true, false}, Route::refuse},
};

TEST(ChooseRoute, Table) {
  for (const RouteCase& c : kCases) {
    EXPECT_EQ(choose_route(c.facts), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace mivlo
