// Splitting a raw command tail into arguments, for systems that hand the program one string.
#pragma once

#include <cstddef>

namespace mivlo {

// Splits `tail` (ending at its first CR or NUL, never read beyond) into arguments. argv[0] is
// set to `program`; the arguments follow. Their texts are written, NUL-terminated, into
// `storage`; a storage of the tail's length (up to the CR or NUL) + 1 bytes always suffices.
// Gives the argument count, the program name included, counting every argument even when
// `argv` has no room left for its pointer (only max_argv pointers are stored, and no null
// pointer is added after the last one); gives -1 when `storage` is too small, leaving `argv`
// and `storage` partly written.
int split_command_tail(const char* tail, const char* program, char* storage,
                       std::size_t storage_size, const char** argv, int max_argv);

}  // namespace mivlo
