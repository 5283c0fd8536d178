// What mivlo-show reads from a file: where each whole record stands, what the conversion does
// with each record of a version-1 file, and where reading stopped and why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/failure.h"
#include "records/record_set.h"

namespace mivlo::show {

inline constexpr std::size_t kV1RecordRow = kObjectiveSize + kHighSchoolSize + kCollegeSize +
                                            kMilitaryV1Size + kEmployerSize + kReferenceSize;
// The largest file whose every byte can belong to a record: a version-1 file that announces
// 255 records in every section. Whatever follows is never a record of either version.
inline constexpr std::size_t kV1MaxSize = kV1PrefixSize + 255 * kV1RecordRow;
static_assert(kV1MaxSize == 373870);
inline constexpr std::size_t kMaxRecords = 6 * 255;

enum class Fate : std::uint8_t {
  none,       // a version-2 record, or a record of a file the conversion refuses
  kept,       // written to the version-2 file, in its slot
  no_slot,    // its slot byte names no slot: 0, or 10 and more
  blank_key,  // the last record for its slot, but its key is ten blanks
  replaced,   // a later record (`by`) names the same slot
};

struct ShownRecord {
  std::uint32_t offset;  // in the file
  Section section;
  Fate fate;
  std::uint8_t slot;    // version 1: the slot its slot byte names (named_slot), 0 for none;
                        // version 2: its slot byte
  std::uint16_t index;  // 1-based, within its section
  std::uint16_t by;     // Fate::replaced: the index of the last record that names the slot
};

enum class Stop : std::uint8_t {
  none,      // the file is whole: its records, then whatever follows them
  header,    // it ends inside the header
  general,   // ... inside the general record
  record,    // ... inside a section record its header announces (version 1)
  leftover,  // bytes after the last whole record make no record the header announces (version 2)
};

struct ShownFile {
  int version = 0;              // 1 or 2
  const Byte* bytes = nullptr;  // the file's first `held` bytes
  std::size_t held = 0;
  bool more = false;     // the file goes on beyond the bytes held
  bool header = false;   // the header is whole
  bool general = false;  // the general record is whole

  ShownRecord records[kMaxRecords];
  std::size_t record_count = 0;
  // Where the bytes after the last whole record (or the header, or the general record) begin.
  std::size_t rest = 0;

  Stop stop = Stop::none;
  Section stop_section = Section::objective;  // Stop::record
  int stop_index = 0;                         // ... the record, 1-based
  int stop_count = 0;                         // ... and how many the header announces
  // Version 1, Stop::general and Stop::record: how many bytes the file lacks up to the end of
  // the last record its header announces.
  std::size_t missing = 0;

  // Version 2: another reading of the bytes has as many records, or also uses up every byte,
  // so the records shown may not be those the file holds.
  bool uncertain = false;

  // What the conversion makes of a file that is not of version 2: `failure` is what mivlo
  // would say, and for one it converts, the records it keeps and drops and the size of the
  // version-2 file.
  Failure failure = Failure::none;
  int kept = 0;
  int dropped = 0;
  std::size_t converted_size = 0;  // of the version-2 file
};

// Which version the first bytes of a file announce: 1 or 2; 0 when they are too few to tell
// but begin as a signature does; -1 when they are no résumé file's.
int version_of(const Byte* bytes, std::size_t size);

// Reads a file whose first `held` bytes are in memory (`more`: the file goes on). A version-1
// file also goes through the conversion's own reader, and its records are followed into the
// version-2 tables the writer writes from; `rs` is the record set they use. The file's version
// must be known: version_of() gives 1 or 2.
void read_file(const Byte* bytes, std::size_t held, bool more, ShownFile& file, RecordSet& rs);

// The line that says where and why reading stopped, without a line break; empty for
// Stop::none. `size` is the size of the whole file.
std::size_t describe_stop(const ShownFile& file, std::uint64_t size, char* out,
                          std::size_t capacity);

}  // namespace mivlo::show
