// Every fact of a section, one row each in file order: where its two slot tables stand in the
// record set, where the header counts its records, which failures name it and what mivlo says
// for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/failure.h"
#include "records/record_set.h"

namespace mivlo {

// A slot table within the record set: the numbers a TableView is made of.
struct TablePlace {
  std::uint16_t at;  // of slot 0, from the start of the record set
  std::uint16_t record_size;
  std::uint16_t key_offset;
  std::uint16_t slot_offset;
};

struct SectionFacts {
  Section section;
  TablePlace v1;  // military in its 126-byte form
  TablePlace v2;  // military in its 127-byte form; every other section, the same table
  // Where the version-1 header counts the section's records; the version-2 header has its
  // version character before the counts, so there the count stands one byte further.
  std::uint8_t count_at;
  Failure read;
  Failure write;
  // mivlo's messages for the two failures; mivlo-show's line for a record cut short begins
  // with the first.
  const char* read_message;
  const char* write_message;
};

template <class Table>
constexpr TablePlace place_of(std::size_t at) {
  using Record = typename Table::Record;
  return {static_cast<std::uint16_t>(at), sizeof(Record), offsetof(Record, key),
          offsetof(Record, slot)};
}
static_assert(sizeof(RecordSet) <= 0xFFFF, "every offset into the record set fits 16 bits");

// The version-1 count's offset, once the version-2 header is known to count the section in the
// same place but one byte further.
template <std::size_t V1, std::size_t V2>
constexpr std::uint8_t count_at() {
  static_assert(V2 == V1 + 1, "the version-2 header has its version character before the counts");
  return V1;
}

// A row from the section's name and its two tables, so that a row cannot mix two sections.
#define MIVLO_SECTION(name, v1_table, v2_table, read_message, write_message)               \
  SectionFacts {                                                                           \
    Section::name, place_of<decltype(RecordSet::v1_table)>(offsetof(RecordSet, v1_table)), \
        place_of<decltype(RecordSet::v2_table)>(offsetof(RecordSet, v2_table)),            \
        count_at<offsetof(V1Header, count_##name), offsetof(V2Header, count_##name)>(),    \
        Failure::read_##name, Failure::write_##name, read_message, write_message           \
  }

inline constexpr SectionFacts kSections[] = {
    MIVLO_SECTION(objective, objective, objective, "Error reading objective record.",
                  "Error writing objective record."),
    MIVLO_SECTION(high_school, high_school, high_school, "Error reading High School record.",
                  "Error writing High School record."),
    MIVLO_SECTION(college, college, college, "Error reading college record.",
                  "Error writing college record."),
    MIVLO_SECTION(military, military_v1, military_v2, "Error reading military record.",
                  "Error writing military record."),
    MIVLO_SECTION(employer, employer, employer, "Error reading employer record.",
                  "Error writing employer record."),
    MIVLO_SECTION(reference, reference, reference, "Error reading reference record.",
                  "Error writing reference record."),
};

#undef MIVLO_SECTION

constexpr bool rows_in_file_order() {
  int i = 0;
  for (Section section : kFileOrder) {
    if (kSections[i].section != section || static_cast<int>(section) != i) return false;
    ++i;
  }
  return i == sizeof kSections / sizeof kSections[0];
}
static_assert(rows_in_file_order(), "row i is the section at index i, in file order");
static_assert(kSections[3].v1.record_size == kMilitaryV1Size &&
              kSections[3].v2.record_size == kMilitaryV2Size);

inline const SectionFacts& facts_of(Section section) {
  return kSections[static_cast<int>(section)];
}

}  // namespace mivlo
