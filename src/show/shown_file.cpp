#include "show/shown_file.h"

#include <cstdio>
#include <cstring>

#include "files/reader.h"
#include "files/record_io.h"
#include "records/convert.h"
#include "records/fields.h"
#include "records/sections.h"
#include "records/slots.h"
#include "show/layout.h"

namespace mivlo::show {

namespace {

constexpr std::size_t kSignatureSize = sizeof kSignature;

int count_of(const Byte* bytes, Section section, int version) {
  return bytes[count_offset(section, version)];
}

void add(ShownFile& file, std::size_t offset, Section section, Byte slot, int index) {
  file.records[file.record_count++] = {
      static_cast<std::uint32_t>(offset), section, Fate::none, slot,
      static_cast<std::uint16_t>(index),  0};
}

std::size_t v1_announced_size(const Byte* header) {
  std::size_t size = kV1PrefixSize;
  for (Section section : kFileOrder) {
    size += count_of(header, section, 1) * record_layout(section, 1).size;
  }
  return size;
}

// What the conversion does with each record: the last record to name a slot fills it, and the
// writer writes a filled slot whose key, in the version-2 table it writes from, is not blank.
void follow_into_conversion(ShownFile& file, RecordSet& rs) {
  convert_to_v2(rs);
  file.converted_size = kV2PrefixSize;
  std::size_t first = 0;
  for (Section section : kFileOrder) {
    std::size_t end = first;
    while (end < file.record_count && file.records[end].section == section) ++end;
    int last[kSlots] = {};
    for (std::size_t i = first; i < end; ++i) last[file.records[i].slot] = file.records[i].index;
    const TableView table = v2_table(rs, section);
    for (std::size_t i = first; i < end; ++i) {
      ShownRecord& r = file.records[i];
      if (r.slot == 0) {
        r.fate = Fate::no_slot;
      } else if (last[r.slot] != r.index) {
        r.fate = Fate::replaced;
        r.by = static_cast<std::uint16_t>(last[r.slot]);
      } else if (!is_nonblank(table.record(r.slot) + table.key_offset, kKeyLength)) {
        r.fate = Fate::blank_key;
      } else {
        r.fate = Fate::kept;
        file.converted_size += table.record_size;
      }
      if (r.fate == Fate::kept) {
        ++file.kept;
      } else {
        ++file.dropped;
      }
    }
    first = end;
  }
}

// Where each whole record the header announces stands, and the slot its slot byte names, up
// to the first record the file does not hold whole: that is where the conversion's reader stops
// too.
void place_v1_records(ShownFile& file) {
  std::size_t at = kV1PrefixSize;
  for (Section section : kFileOrder) {
    const std::size_t size = record_layout(section, 1).size;
    const std::size_t slot_at = slot_offset(section, 1);
    const int count = count_of(file.bytes, section, 1);
    for (int index = 1; index <= count; ++index) {
      if (at + size > file.held) {
        file.stop = Stop::record;
        file.stop_section = section;
        file.stop_index = index;
        file.stop_count = count;
        file.rest = at;
        file.missing = v1_announced_size(file.bytes) - file.held;
        return;
      }
      add(file, at, section, static_cast<Byte>(named_slot(file.bytes[at + slot_at])), index);
      at += size;
    }
  }
  file.rest = at;
}

// The conversion's own reader gives what mivlo says of the file and the record set the
// conversion writes from; where each record stands and goes is read from the bytes.
void read_v1(ShownFile& file, RecordSet& rs) {
  init_record_set(rs);
  MemorySource source(file.bytes, file.held);
  file.failure = read_v1_records(source, rs);
  file.header = file.held >= kV1HeaderSize;
  file.general = file.held >= kV1PrefixSize;
  if (!file.header) {
    file.stop = Stop::header;
  } else if (!file.general) {
    file.stop = Stop::general;
    file.rest = kV1HeaderSize;
    file.missing = v1_announced_size(file.bytes) - file.held;
  } else {
    place_v1_records(file);
  }
  if (file.failure == Failure::none) follow_into_conversion(file, rs);
}

// The version-2 records carry no section mark, and the counts of a converted file may be more
// than the records present. Sections are told apart by what every written record holds: a slot
// byte from 1 to 9, ascending within its section, and a key that is not blank; no more records
// than the section's count. A reading gives each section a run of such records, one after the
// other from the end of the general record; whatever bytes are left after the last run are
// not a whole record. The reading shown is the one with the most records among those that use
// up every byte, or, where none does, among all; of equals, the one that gives the earliest
// sections the most. Any other reading with as many records, or that also uses up every byte,
// makes the reading uncertain: the bytes could be other records than those shown.
struct Reading {
  int choice[6];
  int records = -1;
  int found = 0;  // how many readings have `records` records, counted up to 2
};

struct Division {
  const Byte* bytes;
  std::size_t end;  // of the bytes held
  bool whole;       // the file ends there, so that a reading may use up every byte
  int limit[6];
  std::size_t size[6];
  int room[7];           // how many records the sections from i on may still add
  std::size_t reach[7];  // ... and how many bytes
  int choice[6];
  Reading exact;  // the best reading that uses up every byte
  Reading any;    // the best of all
  int exact_found;
};

void count_reading(Reading& best, const int (&choice)[6], int records) {
  if (records > best.records) {
    best.records = records;
    best.found = 0;
    std::memcpy(best.choice, choice, sizeof best.choice);
  }
  if (records == best.records && best.found < 2) ++best.found;
}

// The search tries, for each section in turn, the longest run first; a branch is left as soon
// as it can neither change nor tie the best readings: at most 10 runs for each of the six
// sections, fewer where a record does not fit.
void divide(Division& d, int i, std::size_t at, int records) {
  if (i == 6) {
    count_reading(d.any, d.choice, records);
    if (d.whole && at == d.end) {
      count_reading(d.exact, d.choice, records);
      ++d.exact_found;
    }
    return;
  }
  const int most = records + d.room[i];
  const bool exact_useful = d.whole && at <= d.end && d.end <= at + d.reach[i] &&
                            (d.exact_found < 2 || most > d.exact.records ||
                             (most == d.exact.records && d.exact.found < 2));
  const bool any_useful = most > d.any.records || (most == d.any.records && d.any.found < 2);
  if (!exact_useful && !any_useful) return;

  const Section section = kFileOrder[i];
  const std::size_t size = d.size[i];
  const std::size_t key = key_offset(section, 2);
  const std::size_t slot_at = slot_offset(section, 2);
  int run = 0;
  for (int last_slot = 0; run < d.limit[i] && at + (run + 1) * size <= d.end; ++run) {
    const Byte* record = d.bytes + at + run * size;
    // Ascending within the section: a slot byte that names no slot (0) ends the run too.
    const int slot = named_slot(record[slot_at]);
    if (slot <= last_slot || !is_nonblank(record + key, kKeyLength)) break;
    last_slot = slot;
  }
  for (int k = run; k >= 0; --k) {
    d.choice[i] = k;
    divide(d, i + 1, at + k * size, records + k);
  }
}

void read_v2(ShownFile& file) {
  file.header = file.held >= kV2HeaderSize;
  file.general = file.held >= kV2PrefixSize;
  if (!file.header) {
    file.stop = Stop::header;
    return;
  }
  if (!file.general) {
    file.stop = Stop::general;
    file.rest = kV2HeaderSize;
    return;
  }
  Division d{};
  d.bytes = file.bytes;
  d.end = file.held;
  d.whole = !file.more;
  for (int i = 5; i >= 0; --i) {
    const int count = count_of(file.bytes, kFileOrder[i], 2);
    d.limit[i] = count < kSlots - 1 ? count : kSlots - 1;
    d.size[i] = record_layout(kFileOrder[i], 2).size;
    d.room[i] = d.room[i + 1] + d.limit[i];
    d.reach[i] = d.reach[i + 1] + d.limit[i] * d.size[i];
  }
  divide(d, 0, kV2PrefixSize, 0);
  const bool exact = d.exact_found > 0;
  const Reading& shown = exact ? d.exact : d.any;
  file.uncertain = exact ? d.exact_found > 1 || d.any.records > d.exact.records || d.any.found > 1
                         : d.any.found > 1;
  std::size_t at = kV2PrefixSize;
  for (int i = 0; i < 6; ++i) {
    const Section section = kFileOrder[i];
    for (int k = 0; k < shown.choice[i]; ++k) {
      add(file, at, section, file.bytes[at + slot_offset(section, 2)], k + 1);
      at += d.size[i];
    }
  }
  file.rest = at;
  if (!exact) file.stop = Stop::leftover;
}

}  // namespace

int version_of(const Byte* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size && i < kSignatureSize; ++i) {
    if (bytes[i] != kSignature[i]) return -1;
  }
  if (size <= kSignatureSize) return 0;
  if (bytes[kSignatureSize] == kMarker) return 1;
  if (bytes[kSignatureSize] != kVersionChar) return -1;
  return size == kSignatureSize + 1 || bytes[kSignatureSize + 1] == kMarker ? 2 : -1;
}

void read_file(const Byte* bytes, std::size_t held, bool more, ShownFile& file, RecordSet& rs) {
  file = ShownFile{};
  file.bytes = bytes;
  file.held = held;
  file.more = more;
  file.version = version_of(bytes, held);
  if (file.version == 1) {
    read_v1(file, rs);
  } else {
    read_v2(file);
  }
}

std::size_t describe_stop(const ShownFile& file, std::uint64_t size, char* out,
                          std::size_t capacity) {
  const unsigned long long remain = size - file.rest;
  const std::size_t header_size = file.version == 2 ? kV2HeaderSize : kV1HeaderSize;
  const std::size_t general_size = file.version == 2 ? kV2GeneralSize : kV1GeneralSize;
  int n = 0;
  switch (file.stop) {
    case Stop::none:
      n = 0;
      break;
    case Stop::header:
      n = std::snprintf(out, capacity, "Error reading header record: %llu of its %zu bytes remain",
                        remain, header_size);
      break;
    case Stop::general:
      n = std::snprintf(out, capacity, "Error reading general record: %llu of its %zu bytes remain",
                        remain, general_size);
      if (file.version == 1 && n >= 0 && static_cast<std::size_t>(n) < capacity) {
        n += std::snprintf(out + n, capacity - n, ", %zu bytes are missing", file.missing);
      }
      break;
    case Stop::record: {
      // mivlo's message, "Error reading ... record.", without its full stop; then which record.
      const char* message = facts_of(file.stop_section).read_message;
      char reading[kMessageCapacity] = {};
      std::memcpy(reading, message, strnlen(message, sizeof reading) - 1);
      n = std::snprintf(out, capacity,
                        "%s %d of %d: %llu of its %zu bytes remain, %zu bytes are missing", reading,
                        file.stop_index, file.stop_count, remain,
                        record_layout(file.stop_section, 1).size, file.missing);
      break;
    }
    case Stop::leftover: {
      char after[48] = "the general record";
      if (file.record_count > 0) {
        const ShownRecord& last = file.records[file.record_count - 1];
        std::snprintf(after, sizeof after, "%s record %d", shown_section(last.section).title,
                      last.index);
      }
      n = std::snprintf(out, capacity,
                        "Error reading the record after %s: %llu bytes remain that make no "
                        "record the header announces",
                        after, remain);
      break;
    }
  }
  if (n < 0) n = 0;
  return static_cast<std::size_t>(n) < capacity ? static_cast<std::size_t>(n) : capacity - 1;
}

}  // namespace mivlo::show
