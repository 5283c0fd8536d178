// Successful conversions: the size of the version-2 file, its signature, where each record lands,
// which slots are written and what the header's counts say.
#include <cstdint>
#include <string>

#include "e2e/child_process.h"

namespace mivlo::e2e {
namespace {

using test::V1Fixture;

const Bytes kV2Signature = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90, 0x32, 0x1A};
constexpr std::size_t kV2Prefix = 120 + 348;  // header and general record
constexpr std::size_t kV2CountsAt = 8;        // objective, employer, high school, military, ...

// A section record in the version-2 file; only the military record differs from version 1.
struct V2Layout {
  Section section;
  const char* tag;
  std::size_t size;
  std::size_t key;
  std::size_t slot;
};

// In the order the sections stand in the file.
constexpr V2Layout kV2Sections[] = {
    {Section::objective, "OBJ", 210, 198, 209}, {Section::high_school, "HS", 86, 74, 85},
    {Section::college, "COL", 161, 149, 160},   {Section::military, "MIL", 127, 115, 126},
    {Section::employer, "EMP", 592, 580, 591},  {Section::reference, "REF", 290, 277, 288},
};

std::string padded_key(const std::string& key) {
  std::string padded = key;
  padded.resize(10, ' ');
  return padded;
}

std::string key_of(const V2Layout& layout, int slot) {
  return std::string(layout.tag) + "-" + std::to_string(slot);
}

class ConversionTest : public InTempDir<> {
 protected:
  // Converts old.res into new.res and gives the new file's bytes.
  Bytes convert(const V1Fixture& fixture) {
    fixture.write(at("old.res"));
    const RunResult result = run({"old.res", "new.res"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"new.res", "old.res"}));
    return read_bytes(at("new.res"));
  }
};

TEST_F(ConversionTest, EmptyFileGivesHeaderAndGeneralRecordOnly) {
  const V1Fixture fixture;
  ASSERT_EQ(fixture.bytes().size(), 295u);

  const Bytes out = convert(fixture);

  ASSERT_EQ(out.size(), 468u);
  EXPECT_EQ(slice(out, 0, 8), kV2Signature);
  EXPECT_EQ(slice(out, kV2CountsAt, 6), Bytes(6, 0));
  EXPECT_EQ(read_bytes(at("old.res")), fixture.bytes());
}

TEST_F(ConversionTest, EverySlotFilledGivesLargestFileInSlotOrder) {
  // Military slot 4 gets a full-width first text, which gains a blank as the field widens;
  // reference slot 9 a byte behind its slot byte, which travels with the record.
  constexpr char kRank[] = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  V1Fixture fixture;
  // Records come in descending slot order; the file holds them in ascending slot order.
  for (const V2Layout& layout : kV2Sections) {
    for (int slot = 9; slot >= 1; --slot) {
      fixture.record(layout.section, static_cast<std::uint8_t>(slot), key_of(layout, slot));
      if (layout.section == Section::military && slot == 4) fixture.text(2, kRank);
      if (layout.section == Section::reference && slot == 9) fixture.record_byte(289, 0xA5);
    }
  }

  const Bytes out = convert(fixture);

  ASSERT_EQ(out.size(), 13662u);  // 468 + 9 * (210 + 86 + 161 + 127 + 592 + 290)
  EXPECT_EQ(slice(out, 0, 8), kV2Signature);
  EXPECT_EQ(slice(out, kV2CountsAt, 6), Bytes(6, 9));

  std::size_t at = kV2Prefix;
  for (const V2Layout& layout : kV2Sections) {
    for (int slot = 1; slot <= 9; ++slot, at += layout.size) {
      SCOPED_TRACE(key_of(layout, slot) + " at " + std::to_string(at));
      EXPECT_EQ(slice(out, at + layout.key, 11),
                test::to_bytes(padded_key(key_of(layout, slot)) + std::string(1, '\0')));
      EXPECT_EQ(out[at + layout.slot], slot);
    }
  }
  EXPECT_EQ(at, out.size());

  // The first objective record follows the general record.
  EXPECT_EQ(slice(out, 468 + 198, 10), test::to_bytes(padded_key("OBJ-1")));
  // Military slot 4 (version-2 layout): the 25 characters, the new blank, the NUL.
  const std::size_t military4 = 468 + 9 * (210 + 86 + 161) + 3 * 127;
  EXPECT_EQ(slice(out, military4 + 2, 27), test::to_bytes(std::string(kRank) + " " + '\0'));
  EXPECT_EQ(slice(out, military4 + 29, 4), test::to_bytes(std::string("   ") + '\0'));
  const std::size_t reference9 = 13662 - 290;
  EXPECT_EQ(out[reference9 + 288], 9);
  EXPECT_EQ(out[reference9 + 289], 0xA5);
}

TEST_F(ConversionTest, WritesOnlyNonBlankKeysInSlotsOneToNineAndCarriesCounts) {
  const std::string nul_key("X\0Y", 3);
  V1Fixture fixture;
  fixture.record(Section::objective, 1, "ALPHA")
      .record(Section::objective, 2, "")
      .text(0, "TEXT BESIDE A BLANK KEY")
      .record(Section::objective, 3, nul_key)
      .record(Section::military, 0, "STAGED")
      .record(Section::military, 5, "MIL")
      .record(Section::employer, 7, "EMP");

  const Bytes out = convert(fixture);

  ASSERT_EQ(out.size(), 468u + 2 * 210 + 127 + 592);
  // Objective, employer, high school, military, college, reference: as the old header said.
  EXPECT_EQ(slice(out, kV2CountsAt, 6), (Bytes{3, 1, 0, 2, 0, 0}));
  EXPECT_EQ(slice(out, 468 + 198, 10), test::to_bytes(padded_key("ALPHA")));
  EXPECT_EQ(out[468 + 209], 1);
  EXPECT_EQ(slice(out, 678 + 198, 10), test::to_bytes(padded_key(nul_key)));
  EXPECT_EQ(out[678 + 209], 3);
  EXPECT_EQ(slice(out, 888 + 115, 10), test::to_bytes(padded_key("MIL")));
  EXPECT_EQ(out[888 + 126], 5);
  EXPECT_EQ(slice(out, 1015 + 580, 10), test::to_bytes(padded_key("EMP")));
  EXPECT_EQ(out[1015 + 591], 7);
}

TEST_F(ConversionTest, SamePathForBothArgumentsBecomesItsVersionTwoForm) {
  V1Fixture fixture;
  fixture.record(Section::college, 2, "COLLEGE").record(Section::reference, 6, "REF");
  const Bytes expected = convert(fixture);
  ASSERT_EQ(expected.size(), 468u + 161 + 290);

  const RunResult result = run({"old.res", "old.res"});

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(at("old.res")), expected);
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"new.res", "old.res"}));
}

}  // namespace
}  // namespace mivlo::e2e
