// The disk services on Windows: drives A: and B: reached as raw volumes (\\.\A:, \\.\B:),
// sector by sector, with the status bytes the diskette BIOS would give.
#pragma once

#include <cstdint>

#include "drive/hosted_disk.h"

namespace mivlo {

class WindowsDisk final : public HostedDisk {
 public:
  // The current drive of the process, 0 for A:.
  int current_drive() override;

  // Only drive codes 0 and 1 are tried, at most 18 sectors at a time. Statuses: 0x00 success;
  // 0x01 bad request (no sectors, more than 18, sector 0, no buffer); 0x02 sector cannot be
  // read; 0x03 write protected; 0x04 sector outside the geometry; 0x06 diskette changed;
  // 0x80 no such drive or no diskette; 0xAA busy; 0xBB any other error; 0xCC sector cannot be
  // written.
  std::uint8_t transfer(std::uint8_t service, const DiskRequest& request) override;
};

}  // namespace mivlo
