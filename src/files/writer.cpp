#include "files/writer.h"

#include <cstring>

#include "files/replace.h"
#include "records/fields.h"
#include "records/format.h"

namespace mivlo {

Failure write_v2_records(RecordSink& sink, RecordSet& rs, Failure& last_written) {
  V2Header& header = rs.v2_header;
  std::memcpy(header.signature, kSignature, sizeof kSignature);
  header.version = kVersionChar;
  header.marker = kMarker;

  last_written = Failure::none;
  if (!sink.write_record(reinterpret_cast<const Byte*>(&header), sizeof header)) {
    return Failure::write_header;
  }
  last_written = Failure::write_header;
  if (!sink.write_record(reinterpret_cast<const Byte*>(&rs.v2_general), sizeof rs.v2_general)) {
    return Failure::write_general;
  }
  last_written = Failure::write_general;

  for (Section section : kFileOrder) {
    const TableView table = v2_table(rs, section);
    for (int slot = 1; slot < kSlots; ++slot) {
      const Byte* record = table.record(slot);
      if (!is_nonblank(record + table.key_offset, kKeyLength)) continue;
      if (!sink.write_record(record, table.record_size)) return write_failure(section);
      last_written = write_failure(section);
    }
  }
  return Failure::none;
}

Failure write_v2_to(Target& target, RecordSet& rs) {
  TargetSink sink(target);
  Failure last_written = Failure::none;
  const Failure failure = write_v2_records(sink, rs, last_written);
  if (failure != Failure::none) {
    abort_target(target);
    return failure;
  }
  switch (commit_target(target)) {
    case CommitFailure::none:
      break;
    case CommitFailure::last_record:
      return last_written;
    case CommitFailure::new_path:
      return Failure::new_open;
  }
  return Failure::none;
}

Outcome write_v2_file(const char* path, DiskServices& disk, Files& files, RecordSet& rs,
                      const FileIdentity& source) {
  Outcome outcome;
  const std::int16_t drive = drive_of_path(path, disk);
  if (drive < 2 && check_drive(drive, 1, outcome.drive_message, disk) == 0) {
    outcome.failure = Failure::new_drive;
    return outcome;
  }

  Target* target = files.open_target(path, source);
  if (target == nullptr) {
    outcome.failure = Failure::new_open;
    return outcome;
  }

  outcome.failure = write_v2_to(*target, rs);
  return outcome;
}

}  // namespace mivlo
