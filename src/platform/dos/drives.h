// The drive test's services as MIVLO.COM uses them: the BIOS's (DosDisk), except for a drive
// A: or B: that DOS serves without the BIOS having such a drive, which is used as DOS gives it.
#pragma once

#include "platform/dos/disk.h"

namespace mivlo {

class DosDrives final : public DiskServices {
 public:
  int current_drive() override { return bios_.current_drive(); }
  // Drive codes 0 and 1 of a drive that is not the BIOS's pass every service untouched; every
  // other request goes to the BIOS.
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) override;

 private:
  // How a drive A: or B: is reached: not yet known, through the BIOS, or only through DOS.
  enum class DriveAccess : std::uint8_t { unknown, bios, dos_only };

  DriveAccess access_of(std::uint8_t drive);

  DosDisk bios_;
  DriveAccess access_[2] = {};
};

}  // namespace mivlo
