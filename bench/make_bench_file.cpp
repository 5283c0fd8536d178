// Writes a version-1 file with N records in every section (N from 0 to 255), spread over the
// slots 1 to 9 so that from 9 records on every slot is filled and the output is the largest.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/v1_fixture.h"

int main(int argc, char** argv) {
  const int n = argc == 3 ? std::atoi(argv[2]) : -1;
  if (n < 0 || n > 255) {
    std::fprintf(stderr, "usage: make_bench_file FILE RECORDS-PER-SECTION (0 to 255)\n");
    return 2;
  }
  mivlo::test::V1Fixture f;
  for (mivlo::Section section : mivlo::kFileOrder) {
    for (int i = 0; i < n; ++i) {
      f.record(section, static_cast<std::uint8_t>(1 + i % 9), "KEY " + std::to_string(i));
    }
  }
  f.write(argv[1]);
  return 0;
}
