#include "files/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "records/format.h"

namespace mivlo {

namespace {

bool is_v1_signature(const V1Header& header) {
  return std::memcmp(header.signature, kSignature, sizeof kSignature) == 0 &&
         header.marker == kMarker;
}

// Reads the section's records into slot 0 and copies each into the slot its slot byte
// names. A slot byte outside 1 to 9 names no slot: the record stays in slot 0 only.
bool read_section(RecordSource& source, const TableView& table, int count) {
  Byte* staging = table.first;
  for (int n = 0; n < count; ++n) {
    if (!source.read_record(staging, table.record_size)) return false;
    const Byte slot = staging[table.slot_offset];
    if (slot >= 1 && slot < kSlots) {
      std::memcpy(table.record(slot), staging, table.record_size);
    }
  }
  return true;
}

}  // namespace

Failure read_v1_records(RecordSource& source, RecordSet& rs) {
  if (!source.read_record(reinterpret_cast<Byte*>(&rs.v1_header), sizeof rs.v1_header)) {
    return Failure::read_header;
  }
  if (!is_v1_signature(rs.v1_header)) return Failure::not_v1_file;
  if (!source.read_record(reinterpret_cast<Byte*>(&rs.v1_general), sizeof rs.v1_general)) {
    return Failure::read_general;
  }
  for (Section section : kFileOrder) {
    if (!read_section(source, v1_table(rs, section), v1_count(rs.v1_header, section))) {
      return read_failure(section);
    }
  }
  return Failure::none;
}

Outcome read_v1_file(const char* path, DiskServices& disk, RecordSet& rs) {
  Outcome outcome;
  const std::int16_t drive = drive_of_path(path, disk);
  if (drive <= 1 && check_drive(drive, 0, outcome.drive_message, disk) == 0) {
    outcome.failure = Failure::old_drive;
    return outcome;
  }

  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    outcome.failure = Failure::old_open;
    return outcome;
  }
  FdSource source(fd);
  outcome.failure = read_v1_records(source, rs);
  ::close(fd);
  return outcome;
}

}  // namespace mivlo
