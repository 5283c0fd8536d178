#include "files/route.h"

namespace mivlo {

Route choose_route(const TargetFacts& facts) {
  if (!facts.trusted || !facts.writable) return Route::refuse;
  switch (facts.new_file) {
    case NewFile::made:
      // A file whose attributes cannot all be carried over is not silently changed.
      return facts.attributes_kept ? Route::replace : Route::refuse;
    case NewFile::failed:
      return Route::refuse;
    case NewFile::owner_not_kept:
    case NewFile::not_writable:
    case NewFile::not_removable:
      break;
  }
  return facts.same_file ? Route::refuse : Route::in_place;
}

}  // namespace mivlo
