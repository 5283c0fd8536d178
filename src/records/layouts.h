// Byte layouts of every record of both data files. Each struct holds its record exactly as it
// stands in a file: byte arrays only, so alignment is 1 and there is no padding. Integers stay
// byte arrays; the program only copies or zeroes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/format.h"

namespace mivlo {

using Byte = std::uint8_t;
// N characters and the NUL behind them.
template <std::size_t N>
using TextField = Byte[N + 1];
using FlagField = TextField<1>;
using KeyField = TextField<kKeyLength>;
using Int16 = Byte[2];
using Int32 = Byte[4];

// Three 66-byte texts, an 11-byte key and one slot byte: 3 × 66 + 11 + 1 = 210 bytes, which the
// first assert below compares with kObjectiveSize.
struct ObjectiveRecord {
  TextField<65> text_0;
  TextField<65> text_66;
  TextField<65> text_132;
  KeyField key;
  Byte slot;
};
// Each assert ties a field to the byte it starts at in the file, so a width changed further up
// moves a later offset and fails the build.
static_assert(sizeof(ObjectiveRecord) == kObjectiveSize);
static_assert(offsetof(ObjectiveRecord, text_66) == 66);
static_assert(offsetof(ObjectiveRecord, text_132) == 132);
// The key follows the third text at 132 + 66 = 198; the slot at 209 then shows that the key field
// takes 11 bytes, ten characters and their NUL.
static_assert(offsetof(ObjectiveRecord, key) == 198);
static_assert(offsetof(ObjectiveRecord, slot) == 209);

// Two single bytes, three texts and a one-character flag come before the key and slot. The flag
// sits at 72 and takes 2 bytes, which puts the key at 74 and makes the record 86 bytes.
struct HighSchoolRecord {
  Byte byte_0;
  Byte byte_1;
  TextField<45> text_2;
  TextField<20> text_48;
  TextField<2> text_69;
  FlagField flag_72;
  KeyField key;
  Byte slot;
};
static_assert(sizeof(HighSchoolRecord) == kHighSchoolSize);
static_assert(offsetof(HighSchoolRecord, byte_1) == 1);
static_assert(offsetof(HighSchoolRecord, text_2) == 2);
static_assert(offsetof(HighSchoolRecord, text_48) == 48);
// text_48 holds 20 characters and a NUL, so 48 + 21 = 69.
static_assert(offsetof(HighSchoolRecord, text_69) == 69);
static_assert(offsetof(HighSchoolRecord, flag_72) == 72);
static_assert(offsetof(HighSchoolRecord, key) == 74);
static_assert(offsetof(HighSchoolRecord, slot) == 85);

// Laid out like HighSchoolRecord up to byte 72 (two bytes, then texts at 2, 48 and 69). In place
// of the flag come three more texts, of 5, 36 and 36 bytes, putting the key at 149 and making 161
// bytes in all.
struct CollegeRecord {
  Byte byte_0;
  Byte byte_1;
  TextField<45> text_2;
  TextField<20> text_48;
  TextField<2> text_69;
  TextField<4> text_72;
  TextField<35> text_77;
  TextField<35> text_113;
  KeyField key;
  Byte slot;
};
static_assert(sizeof(CollegeRecord) == kCollegeSize);
static_assert(offsetof(CollegeRecord, byte_1) == 1);
static_assert(offsetof(CollegeRecord, text_2) == 2);
static_assert(offsetof(CollegeRecord, text_48) == 48);
static_assert(offsetof(CollegeRecord, text_69) == 69);
static_assert(offsetof(CollegeRecord, text_72) == 72);
static_assert(offsetof(CollegeRecord, text_77) == 77);
static_assert(offsetof(CollegeRecord, text_113) == 113);
static_assert(offsetof(CollegeRecord, key) == 149);
static_assert(offsetof(CollegeRecord, slot) == 160);

// The slot at 125 is the last byte, so the record is 126 bytes, the size sections.h calls
// military's version-1 form.
struct MilitaryRecordV1 {
  Byte byte_0;
  Byte byte_1;
  TextField<25> text_2;
  TextField<3> text_28;
  TextField<35> text_32;
  TextField<40> text_68;
  TextField<4> text_109;
  KeyField key;
  Byte slot;
};
static_assert(sizeof(MilitaryRecordV1) == kMilitaryV1Size);
static_assert(offsetof(MilitaryRecordV1, byte_1) == 1);
static_assert(offsetof(MilitaryRecordV1, text_2) == 2);
static_assert(offsetof(MilitaryRecordV1, text_28) == 28);
static_assert(offsetof(MilitaryRecordV1, text_32) == 32);
static_assert(offsetof(MilitaryRecordV1, text_68) == 68);
static_assert(offsetof(MilitaryRecordV1, text_109) == 109);
static_assert(offsetof(MilitaryRecordV1, key) == 114);
static_assert(offsetof(MilitaryRecordV1, slot) == 125);

// The first text widens from 25 to 26 characters; every later field moves up one byte.
struct MilitaryRecordV2 {
  Byte byte_0;
  Byte byte_1;
  TextField<26> text_2;
  TextField<3> text_29;
  TextField<35> text_33;
  TextField<40> text_69;
  TextField<4> text_110;
  KeyField key;
  Byte slot;
};
// At 127 bytes, one more than MilitaryRecordV1, military is the only section whose slot table
// differs between the two file versions.
static_assert(sizeof(MilitaryRecordV2) == kMilitaryV2Size);
static_assert(offsetof(MilitaryRecordV2, byte_1) == 1);
static_assert(offsetof(MilitaryRecordV2, text_2) == 2);
static_assert(offsetof(MilitaryRecordV2, text_29) == 29);
static_assert(offsetof(MilitaryRecordV2, text_33) == 33);
static_assert(offsetof(MilitaryRecordV2, text_69) == 69);
static_assert(offsetof(MilitaryRecordV2, text_110) == 110);
static_assert(offsetof(MilitaryRecordV2, key) == 115);
static_assert(offsetof(MilitaryRecordV2, slot) == 126);

// The only record that opens with a 4-byte and a 2-byte integer followed by four single bytes. The
// texts start at 10, and the five 66-byte lines fill bytes 250 to 579, which leaves the key at 580
// and makes the record 592 bytes.
struct EmployerRecord {
  Int32 long_0;
  Int16 word_4;
  Byte byte_6;
  Byte byte_7;
  Byte byte_8;
  Byte byte_9;
  TextField<40> text_10;
  TextField<45> text_51;
  TextField<45> text_97;
  TextField<20> text_143;
  TextField<2> text_164;
  TextField<5> text_167;
  TextField<4> text_173;
  TextField<35> text_178;
  TextField<35> text_214;
  TextField<65> lines_250[5];  // at 250, 316, 382, 448 and 514
  KeyField key;
  Byte slot;
};
static_assert(sizeof(EmployerRecord) == kEmployerSize);
static_assert(offsetof(EmployerRecord, word_4) == 4);
static_assert(offsetof(EmployerRecord, byte_6) == 6);
// byte_7 and byte_8 lie between 6 and 9 without asserts of their own; pinning the first and last
// of the run covers them, since each is one byte.
static_assert(offsetof(EmployerRecord, byte_9) == 9);
static_assert(offsetof(EmployerRecord, text_10) == 10);
static_assert(offsetof(EmployerRecord, text_51) == 51);
static_assert(offsetof(EmployerRecord, text_97) == 97);
static_assert(offsetof(EmployerRecord, text_143) == 143);
static_assert(offsetof(EmployerRecord, text_164) == 164);
static_assert(offsetof(EmployerRecord, text_167) == 167);
static_assert(offsetof(EmployerRecord, text_173) == 173);
static_assert(offsetof(EmployerRecord, text_178) == 178);
static_assert(offsetof(EmployerRecord, text_214) == 214);
static_assert(offsetof(EmployerRecord, lines_250) == 250);
// 250 + 4 × 66 = 514 is where the last line starts; its 66 bytes then reach the key at 580, which
// the next assert checks.
static_assert(offsetof(EmployerRecord, lines_250) + 4 * sizeof(TextField<65>) == 514);
static_assert(offsetof(EmployerRecord, key) == 580);
static_assert(offsetof(EmployerRecord, slot) == 591);

// Like EmployerRecord it starts with a 4-byte and a 2-byte integer, but its texts begin at 6.
// byte_289 comes after the slot at 288, making 290 bytes, so here the slot byte is not the last
// one.
struct ReferenceRecord {
  Int32 long_0;
  Int16 word_4;
  TextField<35> text_6;
  TextField<35> text_42;
  TextField<35> text_78;
  TextField<45> text_114;
  TextField<45> text_160;
  TextField<20> text_206;
  TextField<2> text_227;
  TextField<5> text_230;
  TextField<4> text_236;
  TextField<35> text_241;
  KeyField key;
  Byte slot;
  Byte byte_289;  // carried through unchanged, never initialised
};
static_assert(sizeof(ReferenceRecord) == kReferenceSize);
static_assert(offsetof(ReferenceRecord, word_4) == 4);
static_assert(offsetof(ReferenceRecord, text_6) == 6);
static_assert(offsetof(ReferenceRecord, text_42) == 42);
static_assert(offsetof(ReferenceRecord, text_78) == 78);
static_assert(offsetof(ReferenceRecord, text_114) == 114);
static_assert(offsetof(ReferenceRecord, text_160) == 160);
static_assert(offsetof(ReferenceRecord, text_206) == 206);
static_assert(offsetof(ReferenceRecord, text_227) == 227);
static_assert(offsetof(ReferenceRecord, text_230) == 230);
static_assert(offsetof(ReferenceRecord, text_236) == 236);
static_assert(offsetof(ReferenceRecord, text_241) == 241);
static_assert(offsetof(ReferenceRecord, key) == 277);
static_assert(offsetof(ReferenceRecord, slot) == 288);
static_assert(offsetof(ReferenceRecord, byte_289) == 289);

// Six signature bytes and a marker, then one count byte per section and 48 two-byte flag fields: 7
// + 6 + 96 = 109 bytes.
struct V1Header {
  Byte signature[6];
  Byte marker;
  // The counts stand in this order; the sections follow in the file in another.
  Byte count_objective;
  Byte count_employer;
  Byte count_high_school;
  Byte count_military;
  Byte count_college;
  Byte count_reference;
  FlagField flag_13;
  FlagField flag_15;
  FlagField flag_17;
  FlagField flag_19;
  FlagField flag_21;
  FlagField flag_23;
  // Each of the four arrays holds nine 2-byte flags, 18 bytes, so 25 + 18 = 43, 43 + 18 = 61, and
  // so on up to 97.
  FlagField flags_25[9];
  FlagField flags_43[9];
  FlagField flags_61[9];
  FlagField flags_79[9];
  FlagField flag_97;
  FlagField flag_99;
  FlagField flag_101;
  FlagField flag_103;
  FlagField flag_105;
  FlagField flag_107;
};
static_assert(sizeof(V1Header) == kV1HeaderSize);
static_assert(offsetof(V1Header, marker) == 6);
// The counts take one byte each at 7 to 12, so no section can announce more than 255 records;
// v1_count reads them at the offset sections.h keeps for each section.
static_assert(offsetof(V1Header, count_objective) == 7);
static_assert(offsetof(V1Header, count_employer) == 8);
static_assert(offsetof(V1Header, count_high_school) == 9);
static_assert(offsetof(V1Header, count_military) == 10);
static_assert(offsetof(V1Header, count_college) == 11);
static_assert(offsetof(V1Header, count_reference) == 12);
static_assert(offsetof(V1Header, flag_13) == 13);
static_assert(offsetof(V1Header, flag_15) == 15);
static_assert(offsetof(V1Header, flag_17) == 17);
static_assert(offsetof(V1Header, flag_19) == 19);
static_assert(offsetof(V1Header, flag_21) == 21);
static_assert(offsetof(V1Header, flag_23) == 23);
static_assert(offsetof(V1Header, flags_25) == 25);
static_assert(offsetof(V1Header, flags_43) == 43);
static_assert(offsetof(V1Header, flags_61) == 61);
static_assert(offsetof(V1Header, flags_79) == 79);
static_assert(offsetof(V1Header, flag_97) == 97);
static_assert(offsetof(V1Header, flag_99) == 99);
static_assert(offsetof(V1Header, flag_101) == 101);
static_assert(offsetof(V1Header, flag_103) == 103);
static_assert(offsetof(V1Header, flag_105) == 105);
static_assert(offsetof(V1Header, flag_107) == 107);

// Two 4-byte and three 2-byte integers come before seven texts and two flags; the last flag at 184
// + 2 gives 186 bytes, checked against kV1GeneralSize.
struct V1General {
  Int32 long_0;
  Int32 long_4;
  Int16 word_8;
  Int16 word_10;
  Int16 word_12;
  TextField<40> text_14;
  TextField<45> text_55;
  TextField<45> text_101;
  TextField<20> text_147;
  TextField<2> text_168;
  TextField<5> text_171;
  TextField<4> text_177;
  FlagField flag_182;
  FlagField flag_184;
};
static_assert(sizeof(V1General) == kV1GeneralSize);
static_assert(offsetof(V1General, long_4) == 4);
static_assert(offsetof(V1General, word_8) == 8);
static_assert(offsetof(V1General, word_10) == 10);
static_assert(offsetof(V1General, word_12) == 12);
static_assert(offsetof(V1General, text_14) == 14);
static_assert(offsetof(V1General, text_55) == 55);
static_assert(offsetof(V1General, text_101) == 101);
static_assert(offsetof(V1General, text_147) == 147);
static_assert(offsetof(V1General, text_168) == 168);
static_assert(offsetof(V1General, text_171) == 171);
static_assert(offsetof(V1General, text_177) == 177);
static_assert(offsetof(V1General, flag_182) == 182);
static_assert(offsetof(V1General, flag_184) == 184);

// This is the version-1 header with a version byte added at 6, which moves the marker to 7 and
// every count up one byte. It also has five more single flags, eleven at 14 to 34 instead of six,
// for 120 bytes in all.
struct V2Header {
  Byte signature[6];
  Byte version;
  Byte marker;
  Byte count_objective;
  Byte count_employer;
  Byte count_high_school;
  Byte count_military;
  Byte count_college;
  Byte count_reference;
  FlagField flag_14;
  FlagField flag_16;
  FlagField flag_18;
  FlagField flag_20;
  FlagField flag_22;
  FlagField flag_24;
  FlagField flag_26;
  FlagField flag_28;
  FlagField flag_30;
  FlagField flag_32;
  FlagField flag_34;
  FlagField flags_36[9];
  FlagField flags_54[9];
  FlagField flags_72[9];
  FlagField flags_90[9];
  FlagField flag_108;
  FlagField flag_110;
  FlagField flag_112;
  FlagField flag_114;
  FlagField flag_116;
  FlagField flag_118;
};
static_assert(sizeof(V2Header) == kV2HeaderSize);
static_assert(offsetof(V2Header, version) == 6);
static_assert(offsetof(V2Header, marker) == 7);
// The counts stand at 8 to 13 here and at 7 to 12 in V1Header; count_at in sections.h refuses to
// compile if a section's two counts differ by anything other than one.
static_assert(offsetof(V2Header, count_objective) == 8);
static_assert(offsetof(V2Header, count_employer) == 9);
static_assert(offsetof(V2Header, count_high_school) == 10);
static_assert(offsetof(V2Header, count_military) == 11);
static_assert(offsetof(V2Header, count_college) == 12);
static_assert(offsetof(V2Header, count_reference) == 13);
static_assert(offsetof(V2Header, flag_14) == 14);
static_assert(offsetof(V2Header, flag_16) == 16);
static_assert(offsetof(V2Header, flag_18) == 18);
static_assert(offsetof(V2Header, flag_20) == 20);
static_assert(offsetof(V2Header, flag_22) == 22);
static_assert(offsetof(V2Header, flag_24) == 24);
static_assert(offsetof(V2Header, flag_26) == 26);
static_assert(offsetof(V2Header, flag_28) == 28);
static_assert(offsetof(V2Header, flag_30) == 30);
static_assert(offsetof(V2Header, flag_32) == 32);
static_assert(offsetof(V2Header, flag_34) == 34);
static_assert(offsetof(V2Header, flags_36) == 36);
static_assert(offsetof(V2Header, flags_54) == 54);
static_assert(offsetof(V2Header, flags_72) == 72);
static_assert(offsetof(V2Header, flags_90) == 90);
static_assert(offsetof(V2Header, flag_108) == 108);
static_assert(offsetof(V2Header, flag_110) == 110);
static_assert(offsetof(V2Header, flag_112) == 112);
static_assert(offsetof(V2Header, flag_114) == 114);
static_assert(offsetof(V2Header, flag_116) == 116);
static_assert(offsetof(V2Header, flag_118) == 118);

// Extends V1General: three more 2-byte integers (at 14, 16 and 18) move every text up 6 bytes, a
// third flag follows at 192, then three 51-byte texts and a last byte, 348 bytes in all.
struct V2General {
  Int32 long_0;
  Int32 long_4;
  Int16 word_8;
  Int16 word_10;
  Int16 word_12;
  Int16 word_14;
  Int16 word_16;
  Int16 word_18;
  TextField<40> text_20;
  TextField<45> text_61;
  TextField<45> text_107;
  TextField<20> text_153;
  TextField<2> text_174;
  TextField<5> text_177;
  TextField<4> text_183;
  FlagField flag_188;
  FlagField flag_190;
  FlagField flag_192;
  TextField<50> text_194;
  TextField<50> text_245;
  TextField<50> text_296;
  Byte byte_347;  // never written: zero in every file
};
static_assert(sizeof(V2General) == kV2GeneralSize);
static_assert(offsetof(V2General, long_4) == 4);
static_assert(offsetof(V2General, word_8) == 8);
static_assert(offsetof(V2General, word_10) == 10);
static_assert(offsetof(V2General, word_12) == 12);
static_assert(offsetof(V2General, word_14) == 14);
static_assert(offsetof(V2General, word_16) == 16);
static_assert(offsetof(V2General, word_18) == 18);
static_assert(offsetof(V2General, text_20) == 20);
static_assert(offsetof(V2General, text_61) == 61);
static_assert(offsetof(V2General, text_107) == 107);
static_assert(offsetof(V2General, text_153) == 153);
static_assert(offsetof(V2General, text_174) == 174);
static_assert(offsetof(V2General, text_177) == 177);
static_assert(offsetof(V2General, text_183) == 183);
static_assert(offsetof(V2General, flag_188) == 188);
static_assert(offsetof(V2General, flag_190) == 190);
static_assert(offsetof(V2General, flag_192) == 192);
// 194 + 51 = 245 and 245 + 51 = 296; text_296 ends at byte 346, so byte_347 is the last of the
// 348.
static_assert(offsetof(V2General, text_194) == 194);
static_assert(offsetof(V2General, text_245) == 245);
static_assert(offsetof(V2General, text_296) == 296);
static_assert(offsetof(V2General, byte_347) == 347);

}  // namespace mivlo
