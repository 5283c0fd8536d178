// Walking a target's path to the file it finally names, one component at a time, with links
// followed under the kernel's rules.
#pragma once

#include "files/temp_name.h"

namespace mivlo {

// Where a walk ended.
struct Located {
  // The directory of the final file (a descriptor opened with O_PATH), and the file's name in
  // it. The file itself need not exist.
  int dir_fd = -1;
  char name[kNameMax + 1] = {};
  // The final name is a link of the kernel's own (in /proc) that leads to a file of another
  // directory: it is opened through the link, never replaced.
  bool through_kernel_link = false;
  // The final name is one of the program's own descriptors (/proc/self/fd/N, and every path
  // that leads there): that descriptor, else -1.
  int own_descriptor = -1;
};

// Walks `path`. Links are followed by their text, as the kernel would, except those of /proc,
// which the kernel resolves itself (their text is not a path); a link is followed only where
// the kernel would follow it for us: not from another user's entry in a sticky, world-writable
// directory, not on a mount that follows no links. False for a path that names a directory, a
// missing or unsearchable directory, a loop of links, a link that may not be followed, a name
// too long.
bool locate(const char* path, Located& where);

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N, written just so,
// stand for (also where /proc is not mounted), or -1.
int inherited_descriptor(const char* path);

}  // namespace mivlo
