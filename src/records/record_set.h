// The one set of records a run works on, and the six sections' slot tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/layouts.h"

namespace mivlo {

template <class R>
struct SlotTable {
  using Record = R;
  Record slot[kSlots];
};

struct RecordSet {
  V1Header v1_header;
  V1General v1_general;
  V2Header v2_header;
  V2General v2_general;
  SlotTable<ObjectiveRecord> objective;
  SlotTable<HighSchoolRecord> high_school;
  SlotTable<CollegeRecord> college;
  SlotTable<MilitaryRecordV1> military_v1;
  SlotTable<MilitaryRecordV2> military_v2;
  SlotTable<EmployerRecord> employer;
  SlotTable<ReferenceRecord> reference;
};

// Zero-filled at program start; the whole run works on it and nothing is allocated.
extern RecordSet g_record_set;

// The sections in the order they stand in both files.
enum class Section : std::uint8_t {
  objective,
  high_school,
  college,
  military,
  employer,
  reference
};
inline constexpr Section kFileOrder[] = {Section::objective, Section::high_school,
                                         Section::college,   Section::military,
                                         Section::employer,  Section::reference};

// One section's slot table seen as bytes, for the reader and the writer.
struct TableView {
  Byte* first;  // slot 0, the staging record
  std::size_t record_size;
  std::size_t key_offset;
  std::size_t slot_offset;

  Byte* record(int slot) const { return first + static_cast<std::size_t>(slot) * record_size; }
};

// The version-1 side of a section (military in its 126-byte form) and the version-2 side
// (military in its 127-byte form; the other sections are the same table), as
// records/sections.h places them.
TableView v1_table(RecordSet& rs, Section section);
TableView v2_table(RecordSet& rs, Section section);

// The number of records the version-1 header announces for a section.
int v1_count(const V1Header& header, Section section);

// Gives every slot of the six version-1 tables its empty state: blank texts and key, "N" in
// the high-school flag, zero numbers, slot byte i in slot i. Always succeeds.
int init_record_set(RecordSet& rs);

// What every conversion starts from: each byte zero, as at program start, then the empty state
// of init_record_set. A host that converts many files on one set, in one process, gets the
// bytes of a fresh run: nothing of an earlier file is left in the version-2 records, in a
// field's bytes behind its NUL, or in the reference records' last byte.
void reset_record_set(RecordSet& rs);

}  // namespace mivlo
