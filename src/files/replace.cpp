// The replacement sequence, the same on every system: a temporary file is finished, synced,
// closed and put in place; any failure on the way removes it and leaves the target as it was.
#include "files/replace.h"

namespace mivlo {

namespace {

// A target written where it stands: only its durability is left to check.
CommitFailure commit_direct(Target& target) {
  const bool synced = !target.needs_sync() || target.sync();
  const bool closed = target.close();  // also lets go of a lock
  if (!synced || !closed) target.discard();
  target.release();
  return synced && closed ? CommitFailure::none : CommitFailure::last_record;
}

CommitFailure commit_temporary(Target& target) {
  if (!target.finish_content()) {
    // The content is whole, but the file would not be what the old one was.
    abort_target(target);
    return CommitFailure::new_path;
  }
  if (!target.sync()) {
    abort_target(target);
    return CommitFailure::last_record;
  }
  if (!target.close()) {
    abort_target(target);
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

CommitFailure commit_target(Target& target) {
  return target.is_temporary() ? commit_temporary(target) : commit_direct(target);
}

void abort_target(Target& target) {
  target.close();
  target.discard();
  target.release();
}

}  // namespace mivlo
