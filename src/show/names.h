// A file's name as mivlo-show prints it in its messages and its text: always one line of valid
// UTF-8 that a terminal shows and never obeys.
#pragma once

#include "show/output.h"

namespace mivlo::show {

// Writes the name's bytes: each character of valid UTF-8 as it is, but a control byte (below
// 0x20, 0x7F), a control character of the range U+0080 to U+009F and any byte that is not part
// of a valid UTF-8 character as \xHH, the way the files' own texts show such bytes.
void put_name(Out& out, const char* name);

}  // namespace mivlo::show
