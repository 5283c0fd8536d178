// The disk services on Windows: drives A: and B: reached as raw volumes (\\.\A:, \\.\B:),
// sector by sector, with the status bytes the diskette BIOS would give.
#pragma once

#include <cstdint>

#include "drive/drive.h"

namespace mivlo {

class WindowsDisk : public DiskServices {
 public:
  // The current drive of the process, 0 for A:.
  int current_drive() override;

  // Services 0x00 to 0x04 on drive code request.drive & 0xFF; only codes 0 and 1 are tried.
  // Statuses: 0x00 success; 0x01 unknown service or bad request; 0x02 sector cannot be read;
  // 0x03 write protected; 0x04 sector outside the geometry; 0x06 diskette changed;
  // 0x80 no such drive or no diskette; 0xAA busy; 0xBB any other error; 0xCC sector cannot be
  // written. Service 0x01 gives the status of the last operation on that drive code.
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) override;

 private:
  std::uint8_t last_status_[256] = {};
};

}  // namespace mivlo
