// Which slot of its section's table a record's slot byte names.
#pragma once

#include "records/format.h"
#include "records/layouts.h"

namespace mivlo {

// 1 to 9 name themselves; any other byte names none (0). Slot 0 stages every record read, so
// no record names it, and a byte outside 1 to 9 names no slot of the ten.
constexpr int named_slot(Byte slot_byte) {
  return slot_byte >= 1 && slot_byte < kSlots ? slot_byte : 0;
}

}  // namespace mivlo
