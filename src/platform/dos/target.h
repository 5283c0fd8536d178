// The target on DOS: a new temporary file in the target's directory, written whole, committed
// and closed; then the target is deleted and the temporary file renamed to its name (DOS
// renames only onto a free name). A device is written where it stands.
#pragma once

#include <cstddef>

#include "files/file_service.h"
#include "platform/dos/dos.h"

namespace mivlo {

class DosTarget final : public Target {
 public:
  // Out of line, so that a static DosTarget is built at start-up in the zeroed data rather than
  // stored in MIVLO.COM, path buffers and all.
  DosTarget();
  // Opens where the content for `path` goes; false as for Files::open_target. The version-1
  // file is not asked for: DOS numbers no files, and only a name on the device list is written
  // where it stands.
  bool open(const char* path);

  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return kind_ == Kind::temporary; }
  bool needs_sync() override;
  bool sync() override;
  bool close() override;
  bool finish_content() override { return true; }  // writing takes nothing away on DOS
  bool put_in_place() override;
  void discard() override;
  void sync_directory() override {}  // DOS has no such call for a directory
  void release() override {}         // nothing is held besides the handle

 private:
  enum class Kind {
    temporary,  // "MIVxxxxx.TMP" beside the target, renamed to its name when complete
    device,     // CON, NUL, PRN, ...: written directly
  };

  bool create_temporary();

  int handle_ = -1;
  Kind kind_ = Kind::temporary;
  // Whether the target existed before: if the rename fails after it was deleted, the temporary
  // file holds the only copy of the content and stays.
  bool existed_ = false;
  char final_path_[dos::kPathSize];
  char temp_path_[dos::kPathSize];
};

}  // namespace mivlo
