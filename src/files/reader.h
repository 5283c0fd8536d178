// The version-1 file reader: header, general record, then each section's records placed into
// the slots their slot bytes name.
#pragma once

#include "drive/drive.h"
#include "files/failure.h"
#include "files/file_service.h"
#include "files/record_io.h"
#include "records/record_set.h"

namespace mivlo {

// Reads everything after the open: header, signature check, general record, section records.
Failure read_v1_records(RecordSource& source, RecordSet& rs);

// The reader of a file already open, for a host without paths: the records, then the close.
Failure read_v1_from(OldFile& file, RecordSet& rs);

// The whole reader: drive test, open, records, close. `identity` receives which file was read,
// so that the writer never truncates it in place.
Outcome read_v1_file(const char* path, DiskServices& disk, Files& files, RecordSet& rs,
                     FileIdentity& identity);

}  // namespace mivlo
