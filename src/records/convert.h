// Derivation of the version-2 header, general record and military records.
#pragma once

#include "records/record_set.h"

namespace mivlo {

// Widens one military record: the first text grows from 25 to 26 characters (a blank added
// at its end), every later field moves up one byte.
void widen_military(const MilitaryRecordV1& v1, MilitaryRecordV2& v2);

// Fills the version-2 header (all but its first eight bytes, which the writer sets), the
// version-2 general record and all ten version-2 military slots. Cannot fail.
void convert_to_v2(RecordSet& rs);

}  // namespace mivlo
