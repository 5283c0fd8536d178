#include "files/reader.h"

#include <cstring>

#include "platform_limits.h"
#include "records/format.h"
#include "records/slots.h"

namespace mivlo {

namespace {

bool is_v1_signature(const V1Header& header) {
  return std::memcmp(header.signature, kSignature, sizeof kSignature) == 0 &&
         header.marker == kMarker;
}

// Places each of the section's records into the slot its slot byte names (named_slot), a later
// record replacing an earlier one. Slot 0, the staging record, ends holding the last record
// read, as if every record had passed through it. The records come in chunks of as many whole
// records as the source holds at once (a whole section where memory allows), and each slot is
// written once per chunk, however many records name it.
bool read_section(RecordSource& source, const TableView& table, int count) {
  const std::size_t size = table.record_size;
  const std::size_t most = source.capacity() / size;
  if (most == 0 && count > 0) return false;
  for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
    const std::size_t n = left < most ? left : most;
    const Byte* records = source.next_bytes(n * size);
    if (records == nullptr) return false;
    const Byte* latest[kSlots] = {};  // [0] gathers the records that name no slot
    for (const Byte* record = records; record < records + n * size; record += size) {
      latest[named_slot(record[table.slot_offset])] = record;
    }
    for (int slot = 1; slot < kSlots; ++slot) {
      if (latest[slot] != nullptr) std::memcpy(table.record(slot), latest[slot], size);
    }
    std::memcpy(table.first, records + (n - 1) * size, size);
    left -= n;
  }
  return true;
}

// What the reader holds at once: on most systems the largest section, 255 records of the
// largest kind, so that a section comes in one piece.
static_assert(kReadBufferSize >= kEmployerSize, "the reader holds at least one whole record");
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
    const int count = v1_count(rs.v1_header, section);
    if (!read_section(source, v1_table(rs, section), count)) {
      return read_failure(section);
    }
  }
  return Failure::none;
}

Failure read_v1_from(OldFile& file, RecordSet& rs) {
  FileSource source(file, g_read_buffer, sizeof g_read_buffer);
  const Failure failure = read_v1_records(source, rs);
  file.close();
  return failure;
}

Outcome read_v1_file(const char* path, DiskServices& disk, Files& files, RecordSet& rs,
                     FileIdentity& identity) {
  Outcome outcome;
  const std::int16_t drive = drive_of_path(path, disk);
  if (drive <= 1 && check_drive(drive, 0, outcome.drive_message, disk) == 0) {
    outcome.failure = Failure::old_drive;
    return outcome;
  }

  OldFile* file = files.open_old(path);
  if (file == nullptr) {
    outcome.failure = Failure::old_open;
    return outcome;
  }
  identity = file->identity();
  outcome.failure = read_v1_from(*file, rs);
  return outcome;
}

}  // namespace mivlo
