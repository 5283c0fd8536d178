#include "files/route.h"

namespace mivlo {

Route choose_route(const TargetFacts& facts) {
  if (facts.leftover || !facts.trusted || !facts.writable) return Route::refuse;
  if (facts.target == TargetFile::device) return facts.same_file ? Route::refuse : Route::in_place;
  switch (facts.new_file) {
    case NewFile::made:
      // A file whose attributes cannot all be carried over is not silently changed.
      return facts.attributes_kept ? Route::replace : Route::refuse;
    case NewFile::failed:
      return Route::refuse;
    case NewFile::not_removable:
      // A new file made under its own name, emptied should writing it fail.
      if (facts.target == TargetFile::absent) return Route::in_place;
      break;
    case NewFile::owner_not_kept:
    case NewFile::not_writable:
      break;
  }
  if (facts.target == TargetFile::absent || !facts.in_place_allowed) return Route::refuse;
  return facts.same_file ? Route::refuse : Route::in_place;
}

}  // namespace mivlo
