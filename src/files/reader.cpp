#include "files/reader.h"

#include <cstring>

#include "records/format.h"

namespace mivlo {

namespace {

bool is_v1_signature(const V1Header& header) {
  return std::memcmp(header.signature, kSignature, sizeof kSignature) == 0 &&
         header.marker == kMarker;
}

// Places each of the section's records into the slot its slot byte names, a later record
// replacing an earlier one; a slot byte outside 1 to 9 names no slot. Slot 0, the staging
// record, ends holding the last record read, as if every record had passed through it. The
// section comes in one piece, so each slot is written once, however many records name it.
bool read_section(RecordSource& source, const TableView& table, int count) {
  if (count == 0) return true;
  const Byte* records = source.next_bytes(static_cast<std::size_t>(count) * table.record_size);
  if (records == nullptr) return false;
  const Byte* latest[kSlots] = {};
  const Byte* record = records;
  for (int n = 0; n < count; ++n, record += table.record_size) {
    const Byte slot = record[table.slot_offset];
    if (slot >= 1 && slot < kSlots) latest[slot] = record;
  }
  for (int slot = 1; slot < kSlots; ++slot) {
    if (latest[slot] != nullptr) std::memcpy(table.record(slot), latest[slot], table.record_size);
  }
  std::memcpy(table.first, record - table.record_size, table.record_size);
  return true;
}

// The largest section: 255 records of the largest kind.
constexpr std::size_t kReadBufferSize = 255 * kEmployerSize;
Byte g_read_buffer[kReadBufferSize];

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

Outcome read_v1_file(const char* path, DiskServices& disk, RecordSet& rs, FileIdentity* identity) {
  Outcome outcome;
  const std::int16_t drive = drive_of_path(path, disk);
  if (drive <= 1 && check_drive(drive, 0, outcome.drive_message, disk) == 0) {
    outcome.failure = Failure::old_drive;
    return outcome;
  }

  const OldFile file = open_old_file(path);
  if (file.fd < 0) {
    outcome.failure = Failure::old_open;
    return outcome;
  }
  if (identity != nullptr) *identity = file.identity;
  FdSource source(file.fd, g_read_buffer, sizeof g_read_buffer, file.read_ahead);
  outcome.failure = read_v1_records(source, rs);
  close_old_file(file.fd);
  return outcome;
}

}  // namespace mivlo
