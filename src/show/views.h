// The two ways mivlo-show shows a file it has read.
#pragma once

#include "show/output.h"
#include "show/shown_file.h"

namespace mivlo::show {

// As text a person reads; `name` is the file's name as given. False when the bytes after the
// last record could not all be read.
bool write_text(Out& out, const ShownFile& file, const char* name, Rest& rest);

// As one JSON document that holds every byte of the file (its schema is in docs/format.md).
bool write_json(Out& out, const ShownFile& file, Rest& rest);

// The message mivlo gives for a version-1 file it refuses; empty when it converts the file.
const char* conversion_message(const ShownFile& file, char (&buffer)[kMessageCapacity]);

}  // namespace mivlo::show
