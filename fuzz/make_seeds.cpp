// Writes the seed corpus of the file target with the test fixture writer:
// `make_seeds DIR` fills DIR with version-1 files, good and bad.
#include <cstdio>
#include <string>

#include "support/v1_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  using mivlo::Section;
  using mivlo::test::V1Fixture;
  const std::string dir = argv[1];
  // Each seed is written to DIR under its name, with the fixture as it stands when passed.
  auto save = [&](const std::string& name, const V1Fixture& f) { f.write(dir + "/" + name); };

  save("empty", V1Fixture());
  save("all-slots", V1Fixture::all_slots_filled());
  V1Fixture mixed;
  // Objective slots 3, 1, 3 come out of order and repeat slot 3.
  mixed.record(Section::objective, 3, "A").record(Section::objective, 1, "B");
  mixed.record(Section::objective, 3, "C").record(Section::high_school, 0, "STAGED");
  // Slots 12 and 200 both lie outside slots 1 to 9.
  mixed.record(Section::college, 12, "OUTSIDE").record(Section::military, 200, "NEG");
  mixed.record(Section::military, 2, "").text(2, "no key");
  // Built with an explicit length so that the key keeps its embedded NUL byte.
  mixed.record(Section::employer, 9, std::string("K\0Y", 3));
  mixed.record(Section::reference, 4, "REF").record_byte(289, 0xA5);
  save("mixed", mixed);
  // A copy of mixed that ends seven bytes into its first employer record.
  save("cut-in-employer", V1Fixture(mixed).cut(mixed.record_offset(Section::employer, 0) + 7));
  // Bytes 6 and 7 are set as in the version-2 signature.
  save("version-2", V1Fixture().file_byte(6, '2').file_byte(7, 0x1A));
  save("count-200", V1Fixture().count(Section::reference, 200));
  V1Fixture no_nul;
  // These fields are filled to their length with no NUL among them.
  no_nul.general_bytes(0, std::string(186, 'W')).header_bytes(13, std::string(96, 'F'));
  no_nul.record(Section::military, 1, "M").text(0, std::string(126, 'Z'));
  save("no-nul-fields", no_nul.record_byte(125, 1));
  save("trailing-bytes", V1Fixture(mixed).trailer(std::string(300, '\xFF')));
  return 0;
}
