// Every field of every record of both files, as mivlo-show names and shows them: the
// description of src/records/layouts.h as data, so that one loop shows any record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_set.h"

namespace mivlo::show {

enum class FieldKind : std::uint8_t {
  bytes,  // shown as hexadecimal bytes (the signature, the version character, the marker)
  byte,   // one byte, shown as its number
  count,  // a header count, 0 to 255
  int16,  // little-endian, shown as the unsigned number its bytes make
  int32,
  text,  // N characters and a NUL
  flag,  // a text of one character
  key,   // a text of ten characters that decides whether an entry exists
  slot,  // the slot byte
};

struct Field {
  const char* name;
  std::uint16_t offset;  // of the first element, within the record
  std::uint16_t size;    // of one element
  std::uint8_t items;    // 1, or the elements of an array, back to back
  FieldKind kind;
};

struct Layout {
  const Field* fields;
  std::size_t count;
  std::size_t size;  // of the whole record, which the fields cover without a gap
};

const Layout& v1_header_layout();
const Layout& v1_general_layout();
const Layout& v2_header_layout();
const Layout& v2_general_layout();

// What mivlo-show alone knows of a section, beside its row in records/sections.h.
struct ShownSection {
  const char* title;      // "high school": the section as a person reads it
  const char* json_name;  // "high_school"
  Layout v1;              // its record in a version-1 file
  Layout v2;              // ... and in a version-2 file (only the military record differs)
};
const ShownSection& shown_section(Section section);

// A section's record in the file of that version.
const Layout& record_layout(Section section, int version);

// Where the key and the slot byte stand in a section's record of that version.
std::size_t key_offset(Section section, int version);
std::size_t slot_offset(Section section, int version);

// The header count that announces a section: its offset in the header of either version.
std::size_t count_offset(Section section, int version);

}  // namespace mivlo::show
