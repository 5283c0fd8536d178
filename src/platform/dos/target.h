// The target on DOS: a new temporary file in the target's directory, made only when the disk
// has room for all of it, written whole with VERIFY on, committed, closed and read back; then
// the target is renamed aside, the new file renamed to its name and the old one deleted (DOS
// renames only onto a free name). A device is written where it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_service.h"
#include "files/route.h"
#include "platform/dos/dos.h"
#include "platform/dos/old_file.h"

namespace mivlo {

class DosTarget final : public Target {
 public:
  // Opens where the content for `path`, of `size` bytes, goes; false as for
  // Files::open_target. The version-1 file is not asked for: DOS numbers no files, and only a
  // device is written where it stands.
  bool open(const char* path, const FileIdentity& source, std::size_t size);

  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return opened_ != Opened::device; }
  bool has_room() override { return opened_ != Opened::no_room; }
  bool needs_sync() override { return opened_ == Opened::temporary; }
  bool sync() override;
  bool close() override;
  bool finish_content() override { return true; }  // writing takes nothing away on DOS
  // A folder drive on a full host disk may report a write it could not store as done.
  bool reads_back() const override { return opened_ == Opened::temporary; }
  OldFile* reopen() override;
  bool put_in_place() override;
  void discard() override;
  void sync_directory() override {}  // DOS has no such call for a directory
  void release() override {}         // nothing is held besides the handle

 private:
  // What the open made of the target.
  enum class Opened {
    temporary,  // "MIVxxxxx.TMP" beside the target, renamed to its name when complete
    device,     // what DOS calls a character device (CON, NUL, PRN, ...): written directly
    no_room,    // the disk cannot take the whole file: none is made
  };

  bool disk_has_room();
  int create_fresh(const char* extension, char* path);
  bool create_temporary();
  bool make_temporary();
  bool has_spare_entry();
  void drop_temporary();
  bool name_aside();
  bool swap();
  bool remove_aside();

  int handle_ = -1;
  Opened opened_ = Opened::temporary;
  bool existed_ = false;
  // The temporary file's close failed twice: DOS holds it open, emptied, until the program ends.
  bool still_open_ = false;
  std::uint16_t attributes_ = 0;  // the existing target's
  std::uint32_t size_ = 0;        // of the whole version-2 file
  // The temporary file read back, its handle closed by Ctrl+C before the file is deleted.
  class Written final : public OldFile {
   public:
    DosOldFile file;
    std::ptrdiff_t read(void* data, std::size_t size) override { return file.read(data, size); }
    void close() override;
    bool read_ahead() const override { return true; }
    FileIdentity identity() const override { return {}; }
  };
  Written written_;
  char final_path_[dos::kPathSize];
  char temp_path_[dos::kPathSize];
  // "MIVxxxxx.OLD": the old file while the new one takes its name.
  char aside_path_[dos::kPathSize];
};

}  // namespace mivlo
