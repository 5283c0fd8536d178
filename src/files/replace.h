// Replacing the version-2 file without ever leaving a half-written file under its name: the
// content goes into a temporary file beside the target, which is synced, closed and put in its
// place; a target written where it stands is synced and closed.
#pragma once

#include "files/file_service.h"

namespace mivlo {

// What the user is told when the written content cannot be made durable or put in place.
enum class CommitFailure {
  none,
  last_record,  // the message of the last record written: its bytes did not reach the disk
  new_path,     // "New File: Invalid Pathname.": the new content could not take the target's name
};

// What the written file must hold, for a target read back before it takes the place.
class ContentCheck {
 public:
  // Whether `written`, read from its start, holds exactly the new content.
  virtual bool matches(OldFile& written) = 0;

 protected:
  ~ContentCheck() = default;
};

// Makes the written content durable and puts it in place, a temporary file read back first
// against `check` where the target asks for it. On failure a temporary file is removed and
// the target left as it was, save where a swap stopped half way (Target::put_in_place); a
// target written where it stands is given up as Target::discard says.
CommitFailure commit_target(Target& target, ContentCheck& check);

}  // namespace mivlo
