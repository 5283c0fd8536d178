// The replacement sequence, the same on every system: the temporary file is finished, synced,
// closed and put in place; any failure on the way removes it and leaves the target as it was.
#include "files/replace.h"

namespace mivlo {

CommitResult commit_target(Target& target, const FileOps& ops) {
  switch (target.kind) {
    case TargetKind::inherited:
      // Not ours to close; a file or disk behind it is still made durable.
      if (needs_sync(target.fd) && ops.fsync(target.fd) != 0) return CommitResult::sync_failed;
      return CommitResult::ok;
    case TargetKind::device:
    case TargetKind::in_place: {
      const bool synced = !needs_sync(target.fd) || ops.fsync(target.fd) == 0;
      const bool closed = ops.close(target.fd) == 0;  // also lets go of the lock
      target.fd = -1;
      release_target(target);
      return synced && closed ? CommitResult::ok : CommitResult::sync_failed;
    }
    case TargetKind::temporary:
      break;
  }

  if (!finish_content(target)) {
    abort_target(target, ops);
    return CommitResult::rename_failed;
  }
  if (ops.fsync(target.fd) != 0) {
    abort_target(target, ops);
    return CommitResult::sync_failed;
  }
  const int closed = ops.close(target.fd);
  target.fd = -1;
  if (closed != 0) {
    abort_target(target, ops);
    return CommitResult::sync_failed;
  }
  if (!put_in_place(target, ops)) {
    release_target(target);
    return CommitResult::rename_failed;
  }
  sync_directory(target);
  release_target(target);
  return CommitResult::ok;
}

void abort_target(Target& target, const FileOps& ops) {
  if (target.kind != TargetKind::inherited && target.fd >= 0) ops.close(target.fd);
  target.fd = -1;
  if (target.kind == TargetKind::temporary) remove_temporary(target);
  release_target(target);
}

}  // namespace mivlo
