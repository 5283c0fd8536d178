// A version-2 file whose records read two ways with as many records each: two reference records
// take as many bytes as three high-school and two college records, and the header announces
// both. For the tests of mivlo-show's reading rule.
#pragma once

#include <cstddef>

#include "records/format.h"
#include "records/layouts.h"
#include "show/layout.h"
#include "support/conversion.h"
#include "support/v1_fixture.h"

namespace mivlo::test {

inline Bytes v2_read_two_ways() {
  Bytes v2 = v2_bytes(*converted_set(V1Fixture()));
  v2[show::count_offset(Section::high_school, 2)] = 3;
  v2[show::count_offset(Section::college, 2)] = 2;
  v2[show::count_offset(Section::reference, 2)] = 2;
  Bytes records(2 * kReferenceSize, 'X');
  for (std::size_t i = 0; i < 3; ++i) records[i * kHighSchoolSize + 85] = static_cast<Byte>(i + 1);
  records[3 * kHighSchoolSize + 160] = 1;
  records[3 * kHighSchoolSize + kCollegeSize + 160] = 2;
  records[288] = 1;
  records[kReferenceSize + 288] = 2;
  v2.insert(v2.end(), records.begin(), records.end());
  return v2;
}

}  // namespace mivlo::test
