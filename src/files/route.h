// How an existing regular file as target is written: replaced by a new file that carries all
// of its attributes, written where it stands, or not at all.
#pragma once

namespace mivlo {

enum class Route { replace, in_place, refuse };

// A new file beside the target, as far as the attempt to make one got.
enum class NewFile {
  owner_not_kept,  // it could not have the target's owner and group: none is kept
  made,            // made, with the target's owner and group
  not_writable,    // the directory takes no new file (no write permission, a read-only mount)
  not_removable,   // the directory keeps every entry made in it (append-only): a temporary
                   // file could be neither renamed over the target nor removed again
  failed,          // any other reason (a full disk, say), which would fail a write in place too
};

// What is known of the target when the route is chosen.
struct TargetFacts {
  bool writable;         // the user may write it, and it has a write permission bit at all
  bool trusted;          // not another user's file in a sticky directory that others may write
  NewFile new_file;      // whether a file that takes its place could be made
  bool attributes_kept;  // its mode, access ACL and user attributes went onto the new file
  bool same_file;        // it is the version-1 file itself
};

// A file is replaced only when the new one is the same file to everyone but its content;
// written in place only when it cannot be replaced, and never when it is the version-1 file
// (a failed write would leave a fragment of the only copy).
Route choose_route(const TargetFacts& facts);

}  // namespace mivlo
