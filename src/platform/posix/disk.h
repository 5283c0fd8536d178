// The disk services on a POSIX system: diskette drives A: and B: are device files (or diskette
// image files), reached sector by sector with the BIOS's status bytes.
#pragma once

#include <cstdint>

#include "drive/hosted_disk.h"

namespace mivlo {

class PosixDisk final : public HostedDisk {
 public:
  // Drive 0 is /dev/fd0, drive 1 is /dev/fd1.
  PosixDisk();
  // The device (or image file) of drive 0 and of drive 1; a null path means no such drive. The
  // strings are not copied: they must outlive the object.
  PosixDisk(const char* drive0_path, const char* drive1_path);

  // Always 2 (C:): there is no current diskette drive, so a path without a drive is not tested.
  int current_drive() override;

  // Only drive codes 0 and 1 have a device. Verify and read read `count` sectors of 512 bytes
  // (read into request.buffer), write writes them from request.buffer. Each call opens the
  // device and closes it again. Statuses:
  //   0x00 success; 0x01 bad request;
  //   0x02 sector cannot be read (I/O error, beyond the end of the medium);
  //   0x03 write refused (read-only medium, or a device with no write permission bit at all,
  //        which holds for root too); 0x04 sector outside the geometry;
  //   0x80 no device or no medium; 0xAA busy or not ready; 0xBB any other error;
  //   0xCC sector cannot be written.
  std::uint8_t transfer(std::uint8_t service, const DiskRequest& request) override;

 private:
  const char* paths_[2];
};

}  // namespace mivlo
