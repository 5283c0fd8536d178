// The replacement sequence, the same on every system: a temporary file is finished, synced,
// closed and put in place; a failure on the way removes it and leaves the target as it was,
// save where a swap stopped half way: there the temporary file, the only copy of the new
// content, stays.
#include "files/replace.h"

namespace mivlo {

namespace {

// A target written where it stands: cut to the new length, then only its durability is left
// to check.
CommitFailure commit_direct(Target& target) {
  const bool synced = target.finish_content() && (!target.needs_sync() || target.sync());
  const bool closed = target.close();  // also lets go of a lock
  if (!synced || !closed) {
    target.discard();
    return CommitFailure::last_record;
  }
  target.release();
  return CommitFailure::none;
}

// The closed file read again: false when it cannot be, or differs from the new content.
bool read_back(Target& target, ContentCheck& check) {
  OldFile* written = target.reopen();
  if (written == nullptr) return false;
  const bool same = check.matches(*written);
  written->close();
  return same;
}

CommitFailure commit_temporary(Target& target, ContentCheck& check) {
  if (!target.finish_content()) {
    // The content is whole, but the file would not be what the old one was.
    target.discard();
    return CommitFailure::new_path;
  }
  if (!target.sync()) {
    target.discard();
    return CommitFailure::last_record;
  }
  if (!target.close() || (target.reads_back() && !read_back(target, check))) {
    target.discard();
    return CommitFailure::last_record;
  }
  if (!target.put_in_place()) {
    target.release();
    return CommitFailure::new_path;
  }
  target.sync_directory();
  target.release();
  return CommitFailure::none;
}

}  // namespace

CommitFailure commit_target(Target& target, ContentCheck& check) {
  return target.is_temporary() ? commit_temporary(target, check) : commit_direct(target);
}

}  // namespace mivlo
