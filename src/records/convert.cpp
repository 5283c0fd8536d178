/*
 * Derives the version-2 header, general record and military slots of a RecordSet from the
 * version-1 ones it already holds. convert_to_v2 runs the header, then the general record, then
 * each military slot. Most fields are copied with the array form of copy_text, which only compiles
 * where both fields have the same size. Fields new to version 2 get fixed flags, zeros or blanks.
 */
#include "records/convert.h"

#include <cstring>

#include "records/fields.h"

namespace mivlo {

namespace {

void convert_header(const V1Header& v1, V2Header& v2) {
  v2.count_objective = v1.count_objective;
  v2.count_employer = v1.count_employer;
  v2.count_high_school = v1.count_high_school;
  v2.count_military = v1.count_military;
  v2.count_college = v1.count_college;
  v2.count_reference = v1.count_reference;

  copy_text(v2.flag_14, v1.flag_13);
  copy_text(v2.flag_16, v1.flag_15);
  copy_text(v2.flag_18, v1.flag_17);
  copy_text(v2.flag_20, v1.flag_17);  // the new flag starts as a copy of its neighbour
  set_text(v2.flag_22, " ");
  set_text(v2.flag_24, "N");
  set_text(v2.flag_26, " ");
  set_text(v2.flag_28, "N");
  copy_text(v2.flag_30, v1.flag_19);
  copy_text(v2.flag_32, v1.flag_21);
  copy_text(v2.flag_34, v1.flag_23);
  // Four arrays of nine flags each move across in one pass.
  for (int k = 0; k < 9; ++k) {
    copy_text(v2.flags_36[k], v1.flags_25[k]);
    copy_text(v2.flags_54[k], v1.flags_43[k]);
    copy_text(v2.flags_72[k], v1.flags_61[k]);
    copy_text(v2.flags_90[k], v1.flags_79[k]);
  }
  copy_text(v2.flag_108, v1.flag_97);
  copy_text(v2.flag_110, v1.flag_99);
  copy_text(v2.flag_112, v1.flag_101);
  copy_text(v2.flag_114, v1.flag_103);
  copy_text(v2.flag_116, v1.flag_105);
  copy_text(v2.flag_118, v1.flag_107);
}

void convert_general(const V1General& v1, V2General& v2) {
  std::memcpy(v2.long_0, v1.long_0, sizeof v2.long_0);
  std::memcpy(v2.long_4, v1.long_4, sizeof v2.long_4);
  // Fields with no version-1 counterpart are zeroed. The three version-1 words move to word_12
  // through word_16, each copy as long as its version-2 field.
  std::memset(v2.word_8, 0, sizeof v2.word_8);
  std::memset(v2.word_10, 0, sizeof v2.word_10);
  std::memcpy(v2.word_12, v1.word_8, sizeof v2.word_12);
  std::memcpy(v2.word_14, v1.word_10, sizeof v2.word_14);
  std::memcpy(v2.word_16, v1.word_12, sizeof v2.word_16);
  std::memset(v2.word_18, 0, sizeof v2.word_18);

  copy_text(v2.text_20, v1.text_14);
  copy_text(v2.text_61, v1.text_55);
  copy_text(v2.text_107, v1.text_101);
  copy_text(v2.text_153, v1.text_147);
  copy_text(v2.text_174, v1.text_168);
  copy_text(v2.text_177, v1.text_171);
  copy_text(v2.text_183, v1.text_177);
  copy_text(v2.flag_188, v1.flag_182);
  copy_text(v2.flag_190, v1.flag_184);
  set_text(v2.flag_192, " ");

  // Each call writes 50 blanks and a NUL, 51 bytes in all, which is the 3 * 51 that kV2GeneralSize
  // counts.
  fill_field(v2.text_194, 50, kBlank);
  fill_field(v2.text_245, 50, kBlank);
  fill_field(v2.text_296, 50, kBlank);
}

}  // namespace

void widen_military(const MilitaryRecordV1& v1, MilitaryRecordV2& v2) {
  v2.byte_0 = v1.byte_0;
  v2.byte_1 = v1.byte_1;

  // 26 blanks, then the old 25 characters over the first of them; once the old text has
  // ended, the rest of those 25 positions are NUL. The 26th stays a blank.
  fill_field(v2.text_2, 26, kBlank);
  // For example, "ARMY" followed by a NUL gives "ARMY" at positions 0 to 3, NULs at 4 to 24, the
  // blank at 25 and the NUL at 26.
  bool ended = false;
  for (std::size_t p = 0; p < 25; ++p) {
    if (v1.text_2[p] == 0) ended = true;
    v2.text_2[p] = ended ? 0 : v1.text_2[p];
  }

  copy_text(v2.text_29, v1.text_28);
  copy_text(v2.text_33, v1.text_32);
  copy_text(v2.text_69, v1.text_68);
  copy_text(v2.text_110, v1.text_109);
  // The key and slot carry over unchanged.
  copy_text(v2.key, v1.key);
  v2.slot = v1.slot;
}

void convert_to_v2(RecordSet& rs) {
  // Neither step reads what the other writes, so their order does not matter.
  convert_header(rs.v1_header, rs.v2_header);
  convert_general(rs.v1_general, rs.v2_general);
  // All ten slots are widened, staging slot 0 included.
  for (int i = 0; i < kSlots; ++i) widen_military(rs.military_v1.slot[i], rs.military_v2.slot[i]);
}

}  // namespace mivlo
