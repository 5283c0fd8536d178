// The target on a POSIX system: a temporary file in the final directory, renamed over the
// target; or the target written where it stands.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>

#include "files/file_service.h"
#include "files/route.h"
#include "files/temp_name.h"
#include "platform/posix/attributes.h"
#include "platform/posix/signals.h"

namespace mivlo {

class PosixTarget final : public Target {
 public:
  // `calls` change the new file's owner, group and mode: the system's calls but in tests.
  explicit PosixTarget(AttributeCalls calls = {}) : calls_(calls) {}

  // Opens where the content for `path` goes; false as for Files::open_target.
  bool open(const char* path, const FileIdentity& source, std::size_t size);

  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return opened_ == Opened::temporary; }
  bool has_room() override { return room_; }
  bool needs_sync() override;
  bool sync() override;
  bool close() override;
  bool finish_content() override;
  bool put_in_place() override;
  void discard() override;
  void sync_directory() override;
  void release() override;

 private:
  // What the open made of the target.
  enum class Opened {
    temporary,  // a fresh file beside the target, renamed over it when complete
    in_place,   // an existing regular file written directly, then cut to the new length
    device,     // a device or FIFO, written directly
    inherited,  // a descriptor the program already holds (/dev/stdout, /dev/fd/N)
    created,    // a new file made under its own name in an append-only directory
  };

  bool open_inherited(int fd, const FileIdentity& source);
  bool open_new();
  bool create_directly();
  bool open_existing(const struct stat& named, const FileIdentity& source);
  bool open_device(const FileIdentity& source);
  // A new file to take the place of the existing `st`, with its attributes where it was made.
  NewFile make_replacement(int existing, const struct stat& st, bool& attributes_kept);
  bool create_temporary(mode_t mode);
  bool has_room_in_place(std::size_t old_size) const;
  // What the run made, taken back once the file is closed; the directory stays held.
  void take_back();
  void discard_temporary();
  bool keeps_entries() const;
  // How the final name is opened: never through a link, except one of the kernel's.
  int no_follow() const { return through_link_ ? 0 : O_NOFOLLOW; }

  AttributeCalls calls_;
  int fd_ = -1;
  std::size_t size_ = 0;  // of the whole new content
  // Whether the new content is known to fit: reserved in a file made or written in place.
  bool room_ = true;
  Opened opened_ = Opened::temporary;
  // The final directory, held from the moment the path is resolved: every step works relative
  // to it, so it cannot be swapped between the steps.
  int dir_fd_ = -1;
  char name_[kNameMax + 1] = {};  // the file the path finally names, links followed
  char temp_name_[kNameMax + 1] = {};
  bool through_link_ = false;  // the final name is a link of the kernel's, followed to its file
  int keep_fd_ = -1;           // a file made directly, held to empty it should writing fail
  // Set-user-ID and set-group-ID bits of the replaced file (with its other permission bits): a
  // write clears them, so they are put back once the content is written. 0: none.
  unsigned set_id_mode_ = 0;
  // The ending signals, held off while the temporary file exists.
  SignalHold signals_;
};

}  // namespace mivlo
