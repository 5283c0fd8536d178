// The disk services on Windows: drives A: and B: reached as raw volumes (\\.\A:, \\.\B:),
// sector by sector, with the status bytes the diskette BIOS would give.
#pragma once

#include <cstdint>

#include "drive/hosted_disk.h"

namespace mivlo {

class WindowsDisk final : public HostedDisk {
 public:
  // The drive of the process's current directory, 0 for A:; see drive_of_directory.
  int current_drive() override;
  // "\\?\X:..." and "\\.\X:..." name drive X: as "X:..." does. Behind such a prefix without a
  // drive letter (a share, a device) there is no diskette: 2, as for C:. Any other path without
  // a designator lies on the current drive.
  int drive_of_undesignated(const char* path) override;

  // Only drive codes 0 and 1 are tried, at most 18 sectors at a time. Statuses: 0x00 success;
  // 0x01 bad request (no sectors, more than 18, sector 0, no buffer); 0x02 sector cannot be
  // read; 0x03 write protected; 0x04 sector outside the geometry; 0x06 diskette changed;
  // 0x80 no such drive or no diskette; 0xAA busy; 0xBB any other error; 0xCC sector cannot be
  // written. A write is made only while the volume is locked; see status_of_volume_write.
  std::uint8_t transfer(std::uint8_t service, const DiskRequest& request) override;
};

// The drive a current directory lies on, 0 for A:: the letter of "X:\...", "\\?\X:\..." or
// "\\.\X:\...". A directory without a drive letter (a share, "\\server\share", or a volume
// named by its GUID) is no diskette drive: 2, as for C:, so that no relative path is tested.
int drive_of_directory(const wchar_t* directory);

// The write of the write test, each step as the system answered it: 0 for success, else the
// system's error code.
struct VolumeWrite {
  // Opening the volume for writing and locking it (FSCTL_LOCK_VOLUME). Both fail while anything
  // holds the volume (a command prompt whose current directory is on it) or without the right
  // to write raw sectors: no diskette fault.
  std::uint32_t lock_error;
  // IOCTL_DISK_IS_WRITABLE, asked only when the lock could not be had.
  std::uint32_t writable_error;
  // The sector written back, only under the lock; a short write counts as ERROR_WRITE_FAULT.
  std::uint32_t write_error;
};

// The write test's status: under the lock, what the write gave; without it, what the medium
// says of itself, since the read before has already shown a formatted diskette (0x00 when it
// takes writes, 0x03 only when it is write-protected). A failed lock is never taken for a
// write-protected diskette.
std::uint8_t status_of_volume_write(const VolumeWrite& steps);

}  // namespace mivlo
