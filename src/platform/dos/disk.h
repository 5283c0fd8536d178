// The drive test's services on DOS: the current drive from INT 21h 19h, the disk services
// from the BIOS, INT 13h.
#pragma once

#include "drive/drive.h"

namespace mivlo {

class DosDisk final : public DiskServices {
 public:
  int current_drive() override;
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) override;
};

}  // namespace mivlo
