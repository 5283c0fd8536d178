// Walking a target's path to the file it finally names, one component at a time, with the
// links followed by hand under the kernel's rules.
#pragma once

#include "files/temp_name.h"

namespace mivlo {

// Walks `path`, following symbolic links, and ends holding the directory of the file it
// finally names (`dir_fd`, a descriptor opened with O_PATH) and that file's name there. The
// file itself need not exist. False for a path that names a directory, a missing or
// unsearchable directory, a loop of links, a link that may not be followed, a name too long.
bool locate(const char* path, int& dir_fd, char (&name)[kNameMax + 1]);

// The descriptor a path like /dev/stdout or /dev/fd/3 stands for, or -1.
int inherited_descriptor(const char* path);

}  // namespace mivlo
