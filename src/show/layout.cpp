/*
 * Describes every field of every record of both file versions as constant tables built with
 * offsetof and sizeof on the record structs, so that a single loop elsewhere can show any record.
 * Static assertions check at compile time that each table covers its record byte for byte. They
 * also check that each section's row here agrees with its row in records/sections.h on record
 * size, key and slot offsets and the title used in mivlo's messages. The accessors then return
 * these tables and offsets, choosing the version-2 entry only when the version is exactly 2.
 */
#include "show/layout.h"

#include "records/sections.h"

namespace mivlo::show {

namespace {

// A field, or an array of fields, of record type R, named as in src/records/layouts.h.
#define ONE(R, member, kind)                                            \
  Field {                                                               \
#member, offsetof(R, member), sizeof(R::member), 1, FieldKind::kind \
  }
// Same as ONE, but for an array member: size is one element's and items is the element count. An
// array of 9 two-byte elements gives size 2 and items 9 and covers 18 bytes, which covers()
// multiplies back.
#define MANY(R, member, kind)                                                                  \
  Field {                                                                                      \
#member, offsetof(R, member), sizeof(R::member[0]),                                        \
        static_cast < std::uint8_t>(sizeof(R::member) / sizeof(R::member[0])), FieldKind::kind \
  }

// Entries must stand in the order of their offsets, since covers() walks them in table order and
// rejects any entry that does not start where the previous one ended.
constexpr Field kV1Header[] = {
    ONE(V1Header, signature, bytes),
    ONE(V1Header, marker, bytes),
    ONE(V1Header, count_objective, count),
    ONE(V1Header, count_employer, count),
    ONE(V1Header, count_high_school, count),
    ONE(V1Header, count_military, count),
    ONE(V1Header, count_college, count),
    ONE(V1Header, count_reference, count),
    ONE(V1Header, flag_13, flag),
    ONE(V1Header, flag_15, flag),
    ONE(V1Header, flag_17, flag),
    ONE(V1Header, flag_19, flag),
    ONE(V1Header, flag_21, flag),
    ONE(V1Header, flag_23, flag),
    MANY(V1Header, flags_25, flag),
    MANY(V1Header, flags_43, flag),
    MANY(V1Header, flags_61, flag),
    MANY(V1Header, flags_79, flag),
    ONE(V1Header, flag_97, flag),
    ONE(V1Header, flag_99, flag),
    ONE(V1Header, flag_101, flag),
    ONE(V1Header, flag_103, flag),
    ONE(V1Header, flag_105, flag),
    ONE(V1Header, flag_107, flag),
};

constexpr Field kV1General[] = {
    ONE(V1General, long_0, int32),  ONE(V1General, long_4, int32),  ONE(V1General, word_8, int16),
    ONE(V1General, word_10, int16), ONE(V1General, word_12, int16), ONE(V1General, text_14, text),
    ONE(V1General, text_55, text),  ONE(V1General, text_101, text), ONE(V1General, text_147, text),
    ONE(V1General, text_168, text), ONE(V1General, text_171, text), ONE(V1General, text_177, text),
    ONE(V1General, flag_182, flag), ONE(V1General, flag_184, flag),
};

constexpr Field kV2Header[] = {
    ONE(V2Header, signature, bytes),       ONE(V2Header, version, bytes),
    ONE(V2Header, marker, bytes),          ONE(V2Header, count_objective, count),
    ONE(V2Header, count_employer, count),  ONE(V2Header, count_high_school, count),
    ONE(V2Header, count_military, count),  ONE(V2Header, count_college, count),
    ONE(V2Header, count_reference, count), ONE(V2Header, flag_14, flag),
    ONE(V2Header, flag_16, flag),          ONE(V2Header, flag_18, flag),
    ONE(V2Header, flag_20, flag),          ONE(V2Header, flag_22, flag),
    ONE(V2Header, flag_24, flag),          ONE(V2Header, flag_26, flag),
    ONE(V2Header, flag_28, flag),          ONE(V2Header, flag_30, flag),
    ONE(V2Header, flag_32, flag),          ONE(V2Header, flag_34, flag),
    MANY(V2Header, flags_36, flag),        MANY(V2Header, flags_54, flag),
    MANY(V2Header, flags_72, flag),        MANY(V2Header, flags_90, flag),
    ONE(V2Header, flag_108, flag),         ONE(V2Header, flag_110, flag),
    ONE(V2Header, flag_112, flag),         ONE(V2Header, flag_114, flag),
    ONE(V2Header, flag_116, flag),         ONE(V2Header, flag_118, flag),
};

constexpr Field kV2General[] = {
    ONE(V2General, long_0, int32),  ONE(V2General, long_4, int32),  ONE(V2General, word_8, int16),
    ONE(V2General, word_10, int16), ONE(V2General, word_12, int16), ONE(V2General, word_14, int16),
    ONE(V2General, word_16, int16), ONE(V2General, word_18, int16), ONE(V2General, text_20, text),
    ONE(V2General, text_61, text),  ONE(V2General, text_107, text), ONE(V2General, text_153, text),
    ONE(V2General, text_174, text), ONE(V2General, text_177, text), ONE(V2General, text_183, text),
    ONE(V2General, flag_188, flag), ONE(V2General, flag_190, flag), ONE(V2General, flag_192, flag),
    ONE(V2General, text_194, text), ONE(V2General, text_245, text), ONE(V2General, text_296, text),
    ONE(V2General, byte_347, byte),
};

constexpr Field kObjective[] = {
    ONE(ObjectiveRecord, text_0, text),   ONE(ObjectiveRecord, text_66, text),
    ONE(ObjectiveRecord, text_132, text), ONE(ObjectiveRecord, key, key),
    ONE(ObjectiveRecord, slot, slot),
};

constexpr Field kHighSchool[] = {
    ONE(HighSchoolRecord, byte_0, byte),  ONE(HighSchoolRecord, byte_1, byte),
    ONE(HighSchoolRecord, text_2, text),  ONE(HighSchoolRecord, text_48, text),
    ONE(HighSchoolRecord, text_69, text), ONE(HighSchoolRecord, flag_72, flag),
    ONE(HighSchoolRecord, key, key),      ONE(HighSchoolRecord, slot, slot),
};

constexpr Field kCollege[] = {
    ONE(CollegeRecord, byte_0, byte),  ONE(CollegeRecord, byte_1, byte),
    ONE(CollegeRecord, text_2, text),  ONE(CollegeRecord, text_48, text),
    ONE(CollegeRecord, text_69, text), ONE(CollegeRecord, text_72, text),
    ONE(CollegeRecord, text_77, text), ONE(CollegeRecord, text_113, text),
    ONE(CollegeRecord, key, key),      ONE(CollegeRecord, slot, slot),
};

// The two military tables are separate because the version-1 and version-2 structs differ; every
// other section uses one table for both versions.
constexpr Field kMilitaryV1[] = {
    ONE(MilitaryRecordV1, byte_0, byte),   ONE(MilitaryRecordV1, byte_1, byte),
    ONE(MilitaryRecordV1, text_2, text),   ONE(MilitaryRecordV1, text_28, text),
    ONE(MilitaryRecordV1, text_32, text),  ONE(MilitaryRecordV1, text_68, text),
    ONE(MilitaryRecordV1, text_109, text), ONE(MilitaryRecordV1, key, key),
    ONE(MilitaryRecordV1, slot, slot),
};

constexpr Field kMilitaryV2[] = {
    ONE(MilitaryRecordV2, byte_0, byte),   ONE(MilitaryRecordV2, byte_1, byte),
    ONE(MilitaryRecordV2, text_2, text),   ONE(MilitaryRecordV2, text_29, text),
    ONE(MilitaryRecordV2, text_33, text),  ONE(MilitaryRecordV2, text_69, text),
    ONE(MilitaryRecordV2, text_110, text), ONE(MilitaryRecordV2, key, key),
    ONE(MilitaryRecordV2, slot, slot),
};

constexpr Field kEmployer[] = {
    ONE(EmployerRecord, long_0, int32),  ONE(EmployerRecord, word_4, int16),
    ONE(EmployerRecord, byte_6, byte),   ONE(EmployerRecord, byte_7, byte),
    ONE(EmployerRecord, byte_8, byte),   ONE(EmployerRecord, byte_9, byte),
    ONE(EmployerRecord, text_10, text),  ONE(EmployerRecord, text_51, text),
    ONE(EmployerRecord, text_97, text),  ONE(EmployerRecord, text_143, text),
    ONE(EmployerRecord, text_164, text), ONE(EmployerRecord, text_167, text),
    ONE(EmployerRecord, text_173, text), ONE(EmployerRecord, text_178, text),
    ONE(EmployerRecord, text_214, text), MANY(EmployerRecord, lines_250, text),
    ONE(EmployerRecord, key, key),       ONE(EmployerRecord, slot, slot),
};

constexpr Field kReference[] = {
    ONE(ReferenceRecord, long_0, int32),  ONE(ReferenceRecord, word_4, int16),
    ONE(ReferenceRecord, text_6, text),   ONE(ReferenceRecord, text_42, text),
    ONE(ReferenceRecord, text_78, text),  ONE(ReferenceRecord, text_114, text),
    ONE(ReferenceRecord, text_160, text), ONE(ReferenceRecord, text_206, text),
    ONE(ReferenceRecord, text_227, text), ONE(ReferenceRecord, text_230, text),
    ONE(ReferenceRecord, text_236, text), ONE(ReferenceRecord, text_241, text),
    ONE(ReferenceRecord, key, key),       ONE(ReferenceRecord, slot, slot),
    ONE(ReferenceRecord, byte_289, byte),
};

#undef ONE
#undef MANY

// The fields follow each other without a gap or an overlap and end where the record ends, so
// that showing every field shows every byte once.
template <std::size_t N>
constexpr bool covers(const Field (&fields)[N], std::size_t size) {
  // Walks the table keeping the offset where the next field must begin: for fields of 4, 4 and 2
  // bytes starting at 0, at goes 4, 8, 10.
  std::size_t at = 0;
  for (const Field& f : fields) {
    // A zero size or item count is refused, so an empty entry cannot sit at the same offset as the
    // field that follows it.
    if (f.offset != at || f.size == 0 || f.items == 0) return false;
    // Widened to size_t so the sum is kept in the same type as the record size it is compared
    // with.
    at += std::size_t{f.size} * f.items;
  }
  // Trailing bytes with no field, or fields running past the record, fail here.
  return at == size;
}
// A struct member added, removed or resized without the matching table change stops the build
// here.
static_assert(covers(kV1Header, kV1HeaderSize) && covers(kV1General, kV1GeneralSize));
static_assert(covers(kV2Header, kV2HeaderSize) && covers(kV2General, kV2GeneralSize));
static_assert(covers(kObjective, kObjectiveSize) && covers(kHighSchool, kHighSchoolSize));
static_assert(covers(kCollege, kCollegeSize) && covers(kEmployer, kEmployerSize));
static_assert(covers(kMilitaryV1, kMilitaryV1Size) && covers(kMilitaryV2, kMilitaryV2Size));
static_assert(covers(kReference, kReferenceSize));

// The count comes from the array's own bound, so it cannot drift from the number of entries in the
// table.
template <std::size_t N>
constexpr Layout layout_of(const Field (&fields)[N], std::size_t size) {
  return {fields, N, size};
}

// Each section's row, in file order as records/sections.h has them.
constexpr ShownSection kShownSections[] = {
    {"objective", "objective", layout_of(kObjective, kObjectiveSize),
     layout_of(kObjective, kObjectiveSize)},
    {"high school", "high_school", layout_of(kHighSchool, kHighSchoolSize),
     layout_of(kHighSchool, kHighSchoolSize)},
    {"college", "college", layout_of(kCollege, kCollegeSize), layout_of(kCollege, kCollegeSize)},
    {"military", "military", layout_of(kMilitaryV1, kMilitaryV1Size),
     layout_of(kMilitaryV2, kMilitaryV2Size)},
    {"employer", "employer", layout_of(kEmployer, kEmployerSize),
     layout_of(kEmployer, kEmployerSize)},
    {"reference", "reference", layout_of(kReference, kReferenceSize),
     layout_of(kReference, kReferenceSize)},
};

// Where the one field of a kind stands in a layout; none is the layout's size.
constexpr std::size_t offset_of_kind(const Layout& layout, FieldKind kind) {
  // Returns the first field of that kind in table order. A layout with no such field yields its
  // size, which the table's key_offset or slot_offset must then equal for describes() to hold.
  for (std::size_t i = 0; i < layout.count; ++i) {
    if (layout.fields[i].kind == kind) return layout.fields[i].offset;
  }
  return layout.size;
}

// A section's layout describes the record its table holds: as large, with its key and slot
// byte where the table has them.
constexpr bool describes(const Layout& layout, const TablePlace& place) {
  return layout.size == place.record_size &&
         offset_of_kind(layout, FieldKind::key) == place.key_offset &&
         offset_of_kind(layout, FieldKind::slot) == place.slot_offset;
}

constexpr char lower(char c) {
  // ASCII letters only; any other byte, including those of a multibyte character, is compared
  // unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `message` is `verb`, the title and " record.", letters in either case: mivlo names the same
// section as mivlo-show does.
constexpr bool names(const char* message, const char* verb, const char* title) {
  // Walks message once through the three parts in turn, so "Error reading High School record."
  // matches verb "Error reading " and title "high school".
  const char* const parts[] = {verb, title, " record."};
  for (const char* part : parts) {
    for (; *part != '\0'; ++part, ++message) {
      // When message ends early, its NUL differs from the part's letter, so the loop stops before
      // reading past it.
      if (lower(*message) != lower(*part)) return false;
    }
  }
  // Anything after " record." makes the names differ.
  return *message == '\0';
}

constexpr bool rows_agree() {
  // Index i of kShownSections and kSections must be the same section; the counts must match first
  // so that the loop never reads past either array.
  constexpr std::size_t n = sizeof kShownSections / sizeof kShownSections[0];
  if (n != sizeof kSections / sizeof kSections[0]) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const ShownSection& shown = kShownSections[i];
    const SectionFacts& facts = kSections[i];
    // Both versions are checked because a section's v1 and v2 layouts may be different tables, as
    // the military row's are.
    if (!describes(shown.v1, facts.v1) || !describes(shown.v2, facts.v2)) return false;
    if (!names(facts.read_message, "Error reading ", shown.title)) return false;
    if (!names(facts.write_message, "Error writing ", shown.title)) return false;
  }
  return true;
}
static_assert(rows_agree(),
              "every section's layouts describe the records of its tables, and its title is "
              "the one mivlo's messages give it");

// Kept as named constants of static storage so that the accessors below can return references to
// them.
constexpr Layout kV1HeaderLayout = layout_of(kV1Header, kV1HeaderSize);
constexpr Layout kV1GeneralLayout = layout_of(kV1General, kV1GeneralSize);
constexpr Layout kV2HeaderLayout = layout_of(kV2Header, kV2HeaderSize);
constexpr Layout kV2GeneralLayout = layout_of(kV2General, kV2GeneralSize);

}  // namespace

const Layout& v1_header_layout() {
  return kV1HeaderLayout;
}
const Layout& v1_general_layout() {
  return kV1GeneralLayout;
}
const Layout& v2_header_layout() {
  return kV2HeaderLayout;
}
const Layout& v2_general_layout() {
  return kV2GeneralLayout;
}

// The enum's value is the row's index, so kShownSections must list sections in the order of
// Section's enumerators. The static assertion above ties its order to kSections, not to the enum.
const ShownSection& shown_section(Section section) {
  return kShownSections[static_cast<int>(section)];
}

// Any version other than 2, including 0 or 3, gets the version-1 layout.
const Layout& record_layout(Section section, int version) {
  const ShownSection& shown = shown_section(section);
  return version == 2 ? shown.v2 : shown.v1;
}

namespace {

// Same rule as record_layout: only version 2 selects the v2 position. These offsets therefore
// match the layout that record_layout returns for the same arguments, as rows_agree checked at
// compile time.
const TablePlace& table_place(Section section, int version) {
  const SectionFacts& facts = facts_of(section);
  return version == 2 ? facts.v2 : facts.v1;
}

}  // namespace

std::size_t key_offset(Section section, int version) {
  return table_place(section, version).key_offset;
}

std::size_t slot_offset(Section section, int version) {
  return table_place(section, version).slot_offset;
}

// A count at byte 7 of a version-1 header is read at byte 8 of a version-2 header; any other
// version is treated as version 1.
std::size_t count_offset(Section section, int version) {
  const std::size_t at = facts_of(section).count_at;
  // The version-2 header has its version character before the counts.
  return version == 2 ? at + 1 : at;
}

}  // namespace mivlo::show
