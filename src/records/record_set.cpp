/*
 * Turns each section row into a byte view of its slot table inside the one RecordSet, reads the
 * version-1 header counts, and puts every slot into its empty state. A view points into the set it
 * was made from and is only as good as that set. reset_record_set zeroes the whole set before
 * init_record_set, which relies on that zero for the bytes it never writes.
 */
#include "records/record_set.h"

#include <cstring>

#include "records/fields.h"
#include "records/sections.h"

namespace mivlo {

RecordSet g_record_set;

namespace {

// Adds the table's offset to the set's own address; the row's record size and field offsets pass
// through unchanged.
TableView view_of(RecordSet& rs, const TablePlace& place) {
  return {reinterpret_cast<Byte*>(&rs) + place.at, place.record_size, place.key_offset,
          place.slot_offset};
}

// military_v2, both headers and both general blocks are not touched here; they keep whatever bytes
// the set already holds.
void init_slot(RecordSet& rs, int i) {
  const Byte slot = static_cast<Byte>(i);

  ObjectiveRecord& o = rs.objective.slot[i];
  blank_field(o.text_0), blank_field(o.text_66), blank_field(o.text_132), blank_field(o.key);
  o.slot = slot;

  HighSchoolRecord& h = rs.high_school.slot[i];
  h.byte_0 = 0, h.byte_1 = 0;
  blank_field(h.text_2), blank_field(h.text_48), blank_field(h.text_69), blank_field(h.key);
  set_text(h.flag_72, "N");
  h.slot = slot;

  CollegeRecord& c = rs.college.slot[i];
  c.byte_0 = 0, c.byte_1 = 0;
  blank_field(c.text_2), blank_field(c.text_48), blank_field(c.text_69), blank_field(c.text_72);
  blank_field(c.text_77), blank_field(c.text_113), blank_field(c.key);
  c.slot = slot;

  MilitaryRecordV1& m = rs.military_v1.slot[i];
  m.byte_0 = 0, m.byte_1 = 0;
  blank_field(m.text_2), blank_field(m.text_28), blank_field(m.text_32), blank_field(m.text_68),
      blank_field(m.text_109);
  blank_field(m.key);
  m.slot = slot;

  EmployerRecord& e = rs.employer.slot[i];
  for (Byte& b : e.long_0) b = 0;
  for (Byte& b : e.word_4) b = 0;
  e.byte_6 = 0, e.byte_7 = 0, e.byte_8 = 0, e.byte_9 = 0;
  blank_field(e.text_10), blank_field(e.text_51), blank_field(e.text_97), blank_field(e.text_143),
      blank_field(e.text_164);
  blank_field(e.text_167), blank_field(e.text_173), blank_field(e.text_178),
      blank_field(e.text_214);
  for (auto& line : e.lines_250) blank_field(line);
  blank_field(e.key);
  e.slot = slot;

  // byte_289 keeps the zero the set starts with (program start, reset_record_set).
  ReferenceRecord& r = rs.reference.slot[i];
  for (Byte& b : r.long_0) b = 0;
  for (Byte& b : r.word_4) b = 0;
  blank_field(r.text_6), blank_field(r.text_42), blank_field(r.text_78), blank_field(r.text_114),
      blank_field(r.text_160);
  blank_field(r.text_206), blank_field(r.text_227), blank_field(r.text_230),
      blank_field(r.text_236);
  blank_field(r.text_241), blank_field(r.key);
  r.slot = slot;
}

}  // namespace

TableView v1_table(RecordSet& rs, Section section) {
  return view_of(rs, facts_of(section).v1);
}

TableView v2_table(RecordSet& rs, Section section) {
  return view_of(rs, facts_of(section).v2);
}

int v1_count(const V1Header& header, Section section) {
  // Reads the header as raw bytes at the row's count_at, so the count is always 0 to 255.
  return reinterpret_cast<const Byte*>(&header)[facts_of(section).count_at];
}

int init_record_set(RecordSet& rs) {
  // Slot 0 is included, so the staging record starts out empty as well.
  for (int i = 0; i < kSlots; ++i) init_slot(rs, i);
  return 1;
}

void reset_record_set(RecordSet& rs) {
  std::memset(&rs, 0, sizeof rs);
  init_record_set(rs);
}

}  // namespace mivlo
