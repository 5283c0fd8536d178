// The version-2 file writer: header, general record, then the filled slots 1 to 9 of each
// section, replacing the target only once everything is written.
#pragma once

#include "drive/drive.h"
#include "files/failure.h"
#include "files/file_service.h"
#include "files/record_io.h"
#include "records/record_set.h"

namespace mivlo {

// Puts the signature into the header and writes every record. `last_written` tells which
// record went out last (Failure::none before the header), so a later failure to make the file
// durable can name it.
Failure write_v2_records(RecordSink& sink, RecordSet& rs, Failure& last_written);

// The size of the version-2 file the writer makes of `rs`.
std::size_t v2_file_size(RecordSet& rs);

// The writer on a target already open, for a host without paths: the records, then the target
// put in place, or given up on a failure. A target without room for the whole file is given
// up before the first write.
Failure write_v2_to(Target& target, RecordSet& rs);

// The whole writer: drive test, target opened, records, then the target replaced. `source` is
// the version-1 file that was read: a target that is that file is replaced, never truncated.
Outcome write_v2_file(const char* path, DiskServices& disk, Files& files, RecordSet& rs,
                      const FileIdentity& source);

}  // namespace mivlo
