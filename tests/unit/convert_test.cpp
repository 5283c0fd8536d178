// The version-2 header and general record derived from the version-1 ones.
#include "records/convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "records/fields.h"
#include "records/record_set.h"

namespace mivlo {
namespace {

// A version-1 header and general record with every flag " " and every text blank.
std::unique_ptr<RecordSet> blank_v1() {
  auto rs = std::make_unique<RecordSet>();
  // Each flag's first byte sits at an odd offset from 13 (flag_13, flag_15, … flag_107). This sets
  // those bytes to a blank.
  init_record_set(*rs);
  Byte* header = reinterpret_cast<Byte*>(&rs->v1_header);
  for (std::size_t at = 13; at < kV1HeaderSize; at += 2) header[at] = ' ';
  V1General& g = rs->v1_general;
  // The comma operator chains the calls; this blanks every text and flag of the general record.
  blank_field(g.text_14), blank_field(g.text_55), blank_field(g.text_101);
  blank_field(g.text_147), blank_field(g.text_168), blank_field(g.text_171);
  blank_field(g.text_177), blank_field(g.flag_182), blank_field(g.flag_184);
  return rs;
}

std::string flag_at(const V2Header& h, std::size_t offset) {
  const Byte* p = reinterpret_cast<const Byte*>(&h) + offset;
  // A missing NUL after the flag character appends a marker, so a compare with "Y" also fails when
  // the terminator is absent.
  return std::string(1, static_cast<char>(p[0])) + (p[1] == 0 ? "" : "<no NUL>");
}

TEST(ConvertHeader, CountsAreCarriedUncapped) {
  auto rs = blank_v1();
  // 200 is more than the nine slots a section has; it comes out unchanged, which shows counts are
  // not capped.
  const Byte counts[6] = {3, 1, 0, 9, 2, 200};
  // The six count bytes lie next to each other, starting at count_objective.
  std::memcpy(&rs->v1_header.count_objective, counts, 6);
  convert_to_v2(*rs);
  EXPECT_EQ(std::memcmp(&rs->v2_header.count_objective, counts, 6), 0);
}

TEST(ConvertHeader, FlagsMoveAndFourNewOnesAreFixed) {
  auto rs = blank_v1();
  V1Header& h = rs->v1_header;
  const char* first[] = {"R", "N", "N", "1", "Y", "Y"};  // offsets 13 to 23
  FlagField* first_fields[] = {&h.flag_13, &h.flag_15, &h.flag_17,
                               &h.flag_19, &h.flag_21, &h.flag_23};
  for (int i = 0; i < 6; ++i) std::memcpy(*first_fields[i], first[i], 2);
  const char* last[] = {"Y", "Y", "Y", "N", "R", "Y"};  // offsets 97 to 107
  FlagField* last_fields[] = {&h.flag_97,  &h.flag_99,  &h.flag_101,
                              &h.flag_103, &h.flag_105, &h.flag_107};
  for (int i = 0; i < 6; ++i) std::memcpy(*last_fields[i], last[i], 2);
  // Distinct letters in the runs of nine show that each element keeps its place.
  for (int k = 0; k < 9; ++k) {
    h.flags_25[k][0] = static_cast<Byte>('a' + k);
    h.flags_79[k][0] = static_cast<Byte>('A' + k);
  }

  convert_to_v2(*rs);
  const V2Header& v2 = rs->v2_header;
  const struct {
    std::size_t offset;
    const char* flag;
  } expected[] = {{14, "R"},  {16, "N"},  {18, "N"},  {20, "N"}, {22, " "},  {24, "N"},  {26, " "},
                  {28, "N"},  {30, "1"},  {32, "Y"},  {34, "Y"}, {108, "Y"}, {110, "Y"}, {112, "Y"},
                  {114, "N"}, {116, "R"}, {118, "Y"}, {54, " "}, {70, " "},  {72, " "},  {88, " "}};
  for (const auto& e : expected) EXPECT_EQ(flag_at(v2, e.offset), e.flag) << "offset " << e.offset;
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(flag_at(v2, 36 + 2 * k), std::string(1, static_cast<char>('a' + k)));
    EXPECT_EQ(flag_at(v2, 90 + 2 * k), std::string(1, static_cast<char>('A' + k)));
  }
}

TEST(ConvertHeader, Flag17ReachesBothNewPlaces) {
  auto rs = blank_v1();
  std::memcpy(rs->v1_header.flag_17, "Y", 2);
  convert_to_v2(*rs);
  EXPECT_EQ(flag_at(rs->v2_header, 18), "Y");
  EXPECT_EQ(flag_at(rs->v2_header, 20), "Y");
}

TEST(ConvertHeader, SignatureBytesAreLeftToTheWriter) {
  auto rs = blank_v1();
  convert_to_v2(*rs);
  const Byte zeros[8] = {};
  // convert_to_v2 leaves the first eight bytes of the version-2 header zero.
  EXPECT_EQ(std::memcmp(&rs->v2_header, zeros, 8), 0);
}

TEST(ConvertGeneral, IntegersCopiedBitForBitAndNewWordsZero) {
  auto rs = blank_v1();
  V1General& g = rs->v1_general;
  const Byte long_0[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // -1
  const Byte long_4[4] = {0x01, 0x02, 0x03, 0x84};  // upper bits set
  std::memcpy(g.long_0, long_0, 4);
  std::memcpy(g.long_4, long_4, 4);
  const Byte words[6] = {0x11, 0x12, 0x21, 0x22, 0x31, 0xF2};
  std::memcpy(g.word_8, words, 6);

  convert_to_v2(*rs);
  const Byte* out = reinterpret_cast<const Byte*>(&rs->v2_general);
  // The version-2 general layout: two longs at 0 and 4, four zero bytes at 8, the three version-1
  // words moved from 8 to 12, and two zero bytes at 18.
  EXPECT_EQ(std::memcmp(out + 0, long_0, 4), 0);
  EXPECT_EQ(std::memcmp(out + 4, long_4, 4), 0);
  const Byte zero4[4] = {};
  EXPECT_EQ(std::memcmp(out + 8, zero4, 4), 0);
  EXPECT_EQ(std::memcmp(out + 12, words, 6), 0);
  EXPECT_EQ(std::memcmp(out + 18, zero4, 2), 0);
}

TEST(ConvertGeneral, TextsMoveSixBytesAndNewFieldsAreBlank) {
  auto rs = blank_v1();
  std::memcpy(rs->v1_general.text_14, "Jane Q. Public", 14);  // rest of the field still blanks
  // Copying three bytes takes the NUL too; in the version-2 field the bytes after it come out zero
  // rather than the blanks that followed in version 1.
  std::memcpy(rs->v1_general.text_171, "AB", 3);              // short text: NUL at 2
  std::memcpy(rs->v1_general.flag_184, "Y", 2);
  convert_to_v2(*rs);
  const V2General& v2 = rs->v2_general;
  const Byte* out = reinterpret_cast<const Byte*>(&v2);

  // 41 is the whole field (offset 55 minus 14); text_14 lands six bytes later, at text_20.
  EXPECT_EQ(std::memcmp(v2.text_20, rs->v1_general.text_14, 41), 0);
  const Byte text_177[6] = {'A', 'B', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(v2.text_177, text_177, 6), 0) << "three zero bytes behind the NUL";
  EXPECT_EQ(v2.flag_190[0], 'Y');
  EXPECT_EQ(std::memcmp(v2.text_183, rs->v1_general.text_177, 5), 0);
  EXPECT_EQ(out[192], ' ');
  EXPECT_EQ(out[193], 0);
  // The three new 51-byte texts at 194, 245 and 296 hold 50 blanks and a NUL each, and byte 347
  // ends the record.
  for (std::size_t at : {194u, 245u, 296u}) {
    for (std::size_t i = 0; i < 50; ++i) ASSERT_EQ(out[at + i], ' ') << at + i;
    EXPECT_EQ(out[at + 50], 0);
  }
  EXPECT_EQ(out[347], 0);
}

TEST(ConvertGeneral, FieldsWithoutNulStayInsideTheirField) {
  auto rs = blank_v1();
  // With no NUL anywhere in the source, the last byte of each version-2 field still comes out 0.
  // For example, text_20[40] is 0, while text_61 begins again with source bytes.
  std::memset(&rs->v1_general, 'W', sizeof rs->v1_general);
  convert_to_v2(*rs);
  const V2General& v2 = rs->v2_general;
  EXPECT_EQ(v2.text_20[40], 0);
  EXPECT_EQ(v2.text_61[0], 'W');
  EXPECT_EQ(v2.text_174[2], 0);
  EXPECT_EQ(v2.flag_188[1], 0);
  EXPECT_EQ(v2.flag_190[1], 0);
  EXPECT_EQ(v2.flag_192[0], ' ') << "the next field is not overrun";
}

TEST(ConvertToV2, WidensAllTenMilitarySlots) {
  auto rs = blank_v1();
  std::memcpy(rs->military_v1.slot[0].key, "STAGED    ", 10);
  std::memcpy(rs->military_v1.slot[9].key, "NINTH     ", 10);
  convert_to_v2(*rs);
  // Every one of the ten slots gets its index as its slot byte. The key is compared over 11 bytes,
  // so its ten characters are followed by a NUL.
  for (int i = 0; i < kSlots; ++i) EXPECT_EQ(rs->military_v2.slot[i].slot, i);
  EXPECT_EQ(std::memcmp(rs->military_v2.slot[0].key, "STAGED    ", 11), 0);
  EXPECT_EQ(std::memcmp(rs->military_v2.slot[9].key, "NINTH     ", 11), 0);
}

}  // namespace
}  // namespace mivlo
