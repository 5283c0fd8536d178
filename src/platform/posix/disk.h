// The disk services on a POSIX system: diskette drives A: and B: are device files (or diskette
// image files), reached sector by sector with the BIOS's status bytes.
#pragma once

#include <cstdint>

#include "drive/drive.h"

namespace mivlo {

class PosixDisk : public DiskServices {
 public:
  // Drive 0 is /dev/fd0, drive 1 is /dev/fd1.
  PosixDisk();
  // The device (or image file) of drive 0 and of drive 1; a null path means no such drive. The
  // strings are not copied: they must outlive the object.
  PosixDisk(const char* drive0_path, const char* drive1_path);

  // Always 2 (C:): there is no current diskette drive, so a path without a drive is not tested.
  int current_drive() override;

  // Services 0x00 to 0x04 on drive code request.drive & 0xFF; only codes 0 and 1 have a device.
  // Verify and read read `count` sectors of 512 bytes (read into request.buffer), write writes
  // them from request.buffer. Each call opens the device and closes it again.
  // Gives the status byte in the high byte; the low byte is 0. Statuses:
  //   0x00 success; 0x01 unknown service or bad request;
  //   0x02 sector cannot be read (I/O error, beyond the end of the medium);
  //   0x03 write refused (read-only medium, or a device with no write permission bit at all,
  //        which holds for root too); 0x04 sector outside the geometry;
  //   0x80 no device or no medium; 0xAA busy or not ready; 0xBB any other error;
  //   0xCC sector cannot be written.
  // Service 0x01 gives the status of the last operation on that drive code; a reset succeeds
  // and, as on the BIOS, leaves the status 0.
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) override;

 private:
  const char* paths_[2];
  std::uint8_t last_status_[256] = {};
};

}  // namespace mivlo
