// Writes the bundled sample version-1 file: a short résumé with records in several sections,
// texts padded with blanks as the product stores them. The sample in this folder was made by
// `make_sample examples/sample-v1.res`.
#include <cstdio>

#include "support/v1_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample FILE\n");
    return 2;
  }
  using mivlo::Section;
  mivlo::test::V1Fixture f;
  f.general_bytes(14, "Pat Example").general_bytes(55, "12 Harbour Lane");
  f.header_bytes(17, "Y");
  f.record(Section::objective, 1, "OBJ1").text(0, "A role in careful software");
  f.record(Section::college, 1, "COL1").text(2, "State College");
  f.record(Section::military, 1, "MIL1").text(2, "Harbour Patrol Reserve, 4").text(28, "SGT");
  f.record(Section::employer, 2, "EMP2").text(10, "Example Works");
  f.record(Section::employer, 1, "EMP1").text(10, "First Employer");
  f.record(Section::reference, 1, "REF1").text(6, "Alex Referee");
  f.write(argv[1]);
  return 0;
}
