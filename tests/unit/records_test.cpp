// The empty state of the section tables, the field helpers and the military widening.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "records/convert.h"
#include "records/fields.h"
#include "records/record_set.h"

namespace mivlo {
namespace {

// make_unique value-initializes the set, so bytes that init_record_set does not write stay zero.
std::unique_ptr<RecordSet> fresh_set() {
  auto rs = std::make_unique<RecordSet>();  // zero-filled, as at program start
  init_record_set(*rs);
  return rs;
}

// Returns true for n == 0, since no byte differs.
bool all_bytes(const Byte* p, std::size_t n, Byte value) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

// Every section in file order is checked. Slot i carries the number i, and its key is blank and
// followed by a NUL.
TEST(InitRecordSet, EverySlotIsEmptyAndCarriesItsNumber) {
  auto rs = fresh_set();
  for (Section section : kFileOrder) {
    const TableView table = v1_table(*rs, section);
    for (int i = 0; i < kSlots; ++i) {
      const Byte* record = table.record(i);
      EXPECT_EQ(record[table.slot_offset], i) << "section " << static_cast<int>(section);
      EXPECT_EQ(is_nonblank(record + table.key_offset, kKeyLength), 0);
      EXPECT_EQ(record[table.key_offset + kKeyLength], 0) << "the key's NUL";
    }
  }
}

// Each text field is filled with blanks to its width and ends in a NUL: text_2 holds 45 blanks and
// lines_250[4] holds 65. The employer record's first ten bytes, and the version-2 military table
// as a whole, stay zero.
TEST(InitRecordSet, FieldsTakeTheirEmptyValues) {
  auto rs = fresh_set();
  for (int i = 0; i < kSlots; ++i) {
    const HighSchoolRecord& h = rs->high_school.slot[i];
    EXPECT_EQ(h.flag_72[0], 'N');
    EXPECT_EQ(h.flag_72[1], 0);
    EXPECT_TRUE(all_bytes(h.text_2, 45, ' '));
    EXPECT_EQ(h.text_2[45], 0);

    const EmployerRecord& e = rs->employer.slot[i];
    EXPECT_TRUE(all_bytes(e.long_0, 10, 0)) << "integers and bytes 0 to 9";
    EXPECT_TRUE(all_bytes(e.lines_250[4], 65, ' '));
    EXPECT_EQ(e.lines_250[4][65], 0);

    // This reads zero only because of the zero fill in fresh_set: the next test shows that the
    // initialization never writes this byte.
    EXPECT_EQ(rs->reference.slot[i].byte_289, 0);
    EXPECT_TRUE(all_bytes(rs->military_v1.slot[i].text_2, 25, ' '));
  }
  EXPECT_TRUE(all_bytes(reinterpret_cast<const Byte*>(&rs->military_v2), sizeof rs->military_v2, 0))
      << "the version-2 military table is built only by the conversion";
}

TEST(InitRecordSet, LeavesOnlyReferenceByte289Unwritten) {
  // Fill with a marker first: every byte but the reference's last must be overwritten.
  auto rs = std::make_unique<RecordSet>();
  // After this marker fill, any byte that still reads 0xEE is one the initialization did not
  // write. Only reference byte 289 may remain unwritten.
  std::memset(rs.get(), 0xEE, sizeof *rs);
  init_record_set(*rs);
  for (Section section : kFileOrder) {
    const TableView table = v1_table(*rs, section);
    for (int i = 0; i < kSlots; ++i) {
      for (std::size_t b = 0; b < table.record_size; ++b) {
        const bool untouched = table.record(i)[b] == 0xEE;
        const bool expected = section == Section::reference && b == 289;
        EXPECT_EQ(untouched, expected) << "section " << static_cast<int>(section) << " byte " << b;
      }
    }
  }
}

// Only a blank counts as blank: NUL, tab and 0x80 all count as data. Just the first length bytes
// are examined, so "  x" with length 2 is blank and any text with length 0 is blank.
TEST(IsNonblank, OnlyBlanksAreBlank) {
  struct Case {
    const char* text;
    std::size_t length;
    int expected;
  } cases[] = {
      {"          ", 10, 0},
      {"SMITH     ", 10, 1},
      {"         X", 10, 1},
      {"    \0     ", 10, 1},  // a NUL among the ten counts as data
      {"\t         ", 10, 1},
      {"\x80         ", 10, 1},
      {"   ", 0, 0},
      {"  a", 0, 1},
      {"", 0, 0},
      {"  x", 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_nonblank(reinterpret_cast<const Byte*>(c.text), c.length), c.expected)
        << "'" << c.text << "' length " << c.length;
  }
}

TEST(FillField, WritesExactlyNPlusOneBytes) {
  Byte buffer[8];
  std::memset(buffer, 0xAA, sizeof buffer);
  // Five blanks land at buffer[1] to buffer[5] and a NUL at buffer[6]. The 0xAA at buffer[0] and
  // buffer[7] shows that nothing outside those six bytes is written.
  fill_field(buffer + 1, 5, ' ');
  const Byte expected[8] = {0xAA, ' ', ' ', ' ', ' ', ' ', 0, 0xAA};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
}

TEST(CopyText, StopsAtTheNulOrAtTheFieldsWidth) {
  struct Case {
    const char* name;
    Byte src[6];
    Byte expected[6];
  } cases[] = {
      {"full width", {'A', 'B', 'C', 'D', 'E', 0}, {'A', 'B', 'C', 'D', 'E', 0}},
      {"short text leaves the rest", {'A', 'B', 0, 'x', 'y', 'z'}, {'A', 'B', 0, 0xEE, 0xEE, 0xEE}},
      {"empty", {0, 'x', 'x', 'x', 'x', 'x'}, {0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"no NUL: cut at the width", {'1', '2', '3', '4', '5', '6'}, {'1', '2', '3', '4', '5', 0}},
  };
  for (const Case& c : cases) {
    Byte dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    // Copying stops after the source's NUL, leaving the rest of dst at 0xEE. Without a NUL, five
    // bytes are copied and a NUL goes at dst[5]. In every case dst[6] must stay untouched.
    copy_text(dst, c.src, 5);
    EXPECT_EQ(std::memcmp(dst, c.expected, 6), 0) << c.name;
    EXPECT_EQ(dst[6], 0xEE) << c.name << ": nothing written past the field";
  }
}

MilitaryRecordV2 widen(const MilitaryRecordV1& v1) {
  // v2 starts zeroed, so any byte widen_military leaves unwritten reads zero.
  MilitaryRecordV2 v2{};
  widen_military(v1, v2);
  return v2;
}

MilitaryRecordV1 blank_military(int slot) {
  auto rs = fresh_set();
  return rs->military_v1.slot[slot];
}

TEST(WidenMilitary, FullWidthRecordGainsOneBlankAfterTheFirstText) {
  MilitaryRecordV1 v1;
  Byte* raw = reinterpret_cast<Byte*>(&v1);
  // The pattern '!' + i % 90 gives bytes 33 to 122, none of them NUL, so every NUL in the record
  // is one the test set.
  for (std::size_t i = 0; i < sizeof v1; ++i) raw[i] = static_cast<Byte>('!' + i % 90);
  // Every text full width: its NUL at its last byte.
  v1.text_2[25] = v1.text_28[3] = v1.text_32[35] = v1.text_68[40] = v1.text_109[4] = 0;
  v1.key[10] = 0;

  const MilitaryRecordV2 v2 = widen(v1);
  const Byte* out = reinterpret_cast<const Byte*>(&v2);
  // text_2 grows by one byte: its 25 characters and bytes 0 and 1 stay where they were, a blank
  // and a NUL follow at 27 and 28, and every byte from v1's byte 28 moves up one place.
  EXPECT_EQ(std::memcmp(out, raw, 27), 0) << "bytes 0, 1 and the 25 characters";
  EXPECT_EQ(out[27], ' ');
  EXPECT_EQ(out[28], 0);
  EXPECT_EQ(std::memcmp(out + 29, raw + 28, sizeof v1 - 28), 0) << "the rest moved up by one";
}

TEST(WidenMilitary, ShortTextsLeaveZerosBehindTheirNul) {
  MilitaryRecordV1 v1 = blank_military(4);
  // "AB" is copied together with its NUL. The expectations show that nothing after a text's NUL is
  // carried over, so positions 2 to 24 hold zeros rather than the blanks of the empty slot, while
  // position 25 still gets the added blank.
  std::memcpy(v1.text_2, "AB", 3);
  std::memcpy(v1.text_28, "X", 2);
  const MilitaryRecordV2 v2 = widen(v1);

  EXPECT_EQ(v2.text_2[0], 'A');
  EXPECT_EQ(v2.text_2[1], 'B');
  EXPECT_TRUE(all_bytes(v2.text_2 + 2, 23, 0)) << "NUL from the end of the text to position 24";
  EXPECT_EQ(v2.text_2[25], ' ');
  EXPECT_EQ(v2.text_2[26], 0);
  const Byte text_29[4] = {'X', 0, 0, 0};
  EXPECT_EQ(std::memcmp(v2.text_29, text_29, 4), 0);
}

TEST(WidenMilitary, EmptySlotStaysEmpty) {
  // A blank slot stays blank after widening: text_2 becomes 26 blanks, 25 copied plus the added
  // one, and the slot number 7 is carried over.
  const MilitaryRecordV2 v2 = widen(blank_military(7));
  EXPECT_EQ(v2.byte_0, 0);
  EXPECT_EQ(v2.byte_1, 0);
  EXPECT_TRUE(all_bytes(v2.text_2, 26, ' '));
  EXPECT_TRUE(all_bytes(v2.text_69, 40, ' '));
  EXPECT_EQ(v2.text_69[40], 0);
  EXPECT_EQ(is_nonblank(v2.key, kKeyLength), 0);
  EXPECT_EQ(v2.slot, 7);
}

TEST(WidenMilitary, FieldsWithoutNulAreCutInsideTheirOwnField) {
  MilitaryRecordV1 v1;
  // With no NUL anywhere, each text is cut at its own width and ends in a NUL inside its field: 25
  // 'Z's in text_2 before the added blank, 3 in text_29, and 10 in the key. The slot byte is
  // copied as it is.
  std::memset(&v1, 'Z', sizeof v1);  // no NUL anywhere
  const MilitaryRecordV2 v2 = widen(v1);
  EXPECT_TRUE(all_bytes(v2.text_2, 25, 'Z'));
  EXPECT_EQ(v2.text_2[25], ' ');
  EXPECT_EQ(v2.text_2[26], 0);
  EXPECT_TRUE(all_bytes(v2.text_29, 3, 'Z'));
  EXPECT_EQ(v2.text_29[3], 0);
  EXPECT_EQ(v2.text_110[4], 0);
  EXPECT_TRUE(all_bytes(v2.key, 10, 'Z'));
  EXPECT_EQ(v2.key[10], 0);
  EXPECT_EQ(v2.slot, 'Z');
}

}  // namespace
}  // namespace mivlo
