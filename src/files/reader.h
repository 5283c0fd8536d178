// The version-1 file reader: header, general record, then each section's records placed into
// the slots their slot bytes name.
#pragma once

#include "drive/drive.h"
#include "files/failure.h"
#include "files/file_service.h"
#include "files/record_io.h"
#include "records/record_set.h"

namespace mivlo {

// Told of every section record the reader takes, in file order: its section, its bytes (valid
// only during the call) and the slot the reader placed it in, 0 when its slot byte names none.
class RecordWatch {
 public:
  virtual void placed(Section section, const Byte* record, int slot) = 0;

 protected:
  ~RecordWatch() = default;
};

// Reads everything after the open: header, signature check, general record, section records.
Failure read_v1_records(RecordSource& source, RecordSet& rs);
// The same reading, telling `watch` where each record goes (mivlo-show).
Failure read_v1_records(RecordSource& source, RecordSet& rs, RecordWatch& watch);

// The reader of a file already open, for a host without paths: the records, then the close.
Failure read_v1_from(OldFile& file, RecordSet& rs);

// The whole reader: drive test, open, records, close. `identity`, when given, receives which
// file was read, so that the writer never truncates it in place.
Outcome read_v1_file(const char* path, DiskServices& disk, Files& files, RecordSet& rs,
                     FileIdentity* identity);

}  // namespace mivlo
