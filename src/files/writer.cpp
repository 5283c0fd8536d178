#include "files/writer.h"

#include <cstring>

#include "files/replace.h"
#include "records/fields.h"
#include "records/format.h"

namespace mivlo {

namespace {

// Counts the bytes the writer writes, without writing them.
class SizeSink final : public RecordSink {
 public:
  bool write_record(const Byte*, std::size_t size) override {
    size_ += size;
    return true;
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Compares the bytes read from the written file with what the writer writes, a piece at a time:
// the file is checked against the record set, not against a second copy of itself.
class ReadBackSink final : public RecordSink {
 public:
  explicit ReadBackSink(OldFile& file) : file_(file) {}
  bool write_record(const Byte* expected, std::size_t size) override {
    Byte piece[256];
    while (size > 0) {
      const std::size_t n = size < sizeof piece ? size : sizeof piece;
      for (std::size_t got = 0; got < n;) {
        const std::ptrdiff_t read = file_.read(piece + got, n - got);
        if (read <= 0) return false;  // the file ends early, or cannot be read
        got += static_cast<std::size_t>(read);
      }
      if (std::memcmp(piece, expected, n) != 0) return false;
      expected += n;
      size -= n;
    }
    return true;
  }

 private:
  OldFile& file_;
};

// The written file holds the records of `rs` and nothing after them.
class RecordsCheck final : public ContentCheck {
 public:
  explicit RecordsCheck(RecordSet& rs) : rs_(rs) {}
  bool matches(OldFile& written) override {
    ReadBackSink sink(written);
    Failure last_written;
    Byte past;
    return write_v2_records(sink, rs_, last_written) == Failure::none &&
           written.read(&past, 1) == 0;
  }

 private:
  RecordSet& rs_;
};

}  // namespace

std::size_t v2_file_size(RecordSet& rs) {
  SizeSink sizer;
  Failure last_written;
  write_v2_records(sizer, rs, last_written);
  return sizer.size();
}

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
  // No room for the whole file: nothing is written, and the header is the record that failed.
  if (!target.has_room()) {
    target.discard();
    return Failure::write_header;
  }
  TargetSink sink(target);
  Failure last_written = Failure::none;
  const Failure failure = write_v2_records(sink, rs, last_written);
  if (failure != Failure::none) {
    target.discard();
    return failure;
  }
  RecordsCheck check(rs);
  switch (commit_target(target, check)) {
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

  Target* target = files.open_target(path, source, v2_file_size(rs));
  if (target == nullptr) {
    outcome.failure = Failure::new_open;
    return outcome;
  }

  outcome.failure = write_v2_to(*target, rs);
  return outcome;
}

}  // namespace mivlo
