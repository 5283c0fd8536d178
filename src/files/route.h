// How a target is written, on every system: replaced by a new file that carries all of the
// old one's attributes, written where it stands, or not at all. Each system's target gathers
// the facts; this one function decides.
#pragma once

namespace mivlo {

enum class Route { replace, in_place, refuse };

// The file the target's name stands for when the run begins.
enum class TargetFile {
  absent,   // no file of that name yet
  regular,  // an existing file
  device,   // a device, FIFO or other file that is only ever written where it stands
};

// A new file beside the target, as far as the attempt to make one got.
enum class NewFile {
  owner_not_kept,  // it could not have the target's owner and group: none is kept
  made,            // made, with the target's owner and group
  not_writable,    // the directory takes no new file (no write permission, a read-only mount)
  not_removable,   // the directory keeps every entry made in it (append-only): a temporary
                   // file could be neither renamed over the target nor removed again
  failed,          // any other reason (a full disk, say), which would fail a write in place too
};

// What is known of the target when the route is chosen. A system without a concept answers
// it plainly: DOS has no owners, so every file is trusted and no owner needs keeping.
struct TargetFacts {
  TargetFile target = TargetFile::absent;
  bool writable = false;               // the user may write it (for a new file: may make it)
  bool trusted = false;                // not another user's file in a sticky directory others write
  NewFile new_file = NewFile::failed;  // whether a file that takes its place could be made
  bool attributes_kept = false;        // its mode, ACLs, attributes went onto the new file
  bool same_file = false;              // it is the version-1 file itself
  // A copy of the old file that a swap of this target stopped half way left under a name of
  // its own (NAME.mivlo-old): the user has not yet chosen which file to keep.
  bool leftover = false;
  // Whether the system writes an existing file where it stands when it cannot be replaced. Not
  // DOS, whose full disks may take a write over the directory and report success.
  bool in_place_allowed = true;
};

// A file is replaced only when the new one is the same file to everyone but its content;
// written in place only when it cannot be replaced, and never when it is the version-1 file
// (a failed write would leave a fragment of the only copy). A new file is made beside its name
// and moved there, or made under its own name where no temporary file could go again. Nothing
// is written while a copy from a stopped swap waits beside the target.
Route choose_route(const TargetFacts& facts);

}  // namespace mivlo
