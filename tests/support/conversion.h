// A version-1 fixture taken through the reader and the conversion in memory.
#pragma once

#include <memory>

#include "records/record_set.h"
#include "support/v1_fixture.h"

namespace mivlo::test {

// The record set a conversion of `fixture` hands to the writer; the fixture must be readable.
std::unique_ptr<RecordSet> converted_set(const V1Fixture& fixture);

// The version-2 file the writer makes of `rs`.
Bytes v2_bytes(RecordSet& rs);

}  // namespace mivlo::test
