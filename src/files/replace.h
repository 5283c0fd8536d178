// Replacing the version-2 file without ever leaving a half-written file under its name: the
// content goes into a temporary file beside the target, which is synced and renamed over it.
#pragma once

#include <cstddef>

#include "files/file_ops.h"
#include "platform_limits.h"

namespace mivlo {

enum class TargetKind {
  temporary,  // a fresh file beside the target, renamed over it when complete
  in_place,   // an existing regular file truncated and written directly (no temporary possible)
  device,     // a device or FIFO, written directly
  inherited,  // a descriptor the program already holds (/dev/stdout, /dev/fd/N)
};

struct Target {
  int fd = -1;
  TargetKind kind = TargetKind::temporary;
  // Where the system has directory descriptors, `dir_fd` is the final directory, held from the
  // moment the path is resolved, and the two names are names within it; elsewhere `dir_fd` is
  // -1 and the names are whole paths.
  int dir_fd = -1;
  char final_path[kTargetPathCapacity] = {};  // the file the path finally names, links followed
  char temp_path[kTargetPathCapacity] = {};
  // Set-user-ID and set-group-ID bits of the replaced file (with its other permission bits): a
  // write clears them, so they are put back once the content is written. 0: none.
  unsigned set_id_mode = 0;
};

// Opens where the new content goes. False when the path cannot be written: a directory, a
// missing directory, a read-only file, a loop of links, a link that may not be followed, or a
// file that could only be written in place while it is `source`, the version-1 file.
bool open_target(const char* path, const FileIdentity& source, Target& target);

enum class CommitResult { ok, sync_failed, rename_failed };

// Makes the written content durable and puts it in place. On failure the temporary file is
// removed and the target left as it was.
CommitResult commit_target(Target& target, const FileOps& ops);

// Gives up: closes and removes the temporary file. The target is left as it was.
void abort_target(Target& target, const FileOps& ops);

// Installs the handlers that remove the temporary file when the user ends the program.
void install_cleanup_handlers();

// The steps each system gives the sequence above.

// Whether what the descriptor writes to is a file or disk whose content must reach stable
// storage before success is reported (not a terminal, a pipe or a device such as NUL).
bool needs_sync(int fd);
// After the last record and before the sync: puts back what writing undid. False when it
// cannot.
bool finish_content(Target& target);
// Puts the closed temporary file in the place of the target; on failure removes it.
bool put_in_place(Target& target, const FileOps& ops);
void remove_temporary(Target& target);
// Makes the new name durable, best effort: the content is already in place.
void sync_directory(Target& target);
// Lets go of what open_target held besides the descriptor.
void release_target(Target& target);

}  // namespace mivlo
