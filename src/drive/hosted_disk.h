// The BIOS disk services as a system that hosts the program emulates them over its own device
// calls: the status of the last operation kept per drive code, the reset that always succeeds,
// and where a cylinder, head and sector lie on the medium.
#pragma once

#include <cstdint>

#include "drive/drive.h"

namespace mivlo {

class HostedDisk : public DiskServices {
 public:
  // Service 0x00 succeeds; 0x01 gives the status of the last operation on the drive code
  // (request.drive & 0xFF); 0x02 to 0x04 go to transfer(); any other is a bad command. The
  // status byte is the high byte of the result, the low byte 0.
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) final;

 protected:
  ~HostedDisk() = default;
  // One verify (0x04), read (0x02) or write (0x03): the status byte it ends with.
  virtual std::uint8_t transfer(std::uint8_t service, const DiskRequest& request) = 0;

 private:
  std::uint8_t last_status_[256] = {};
};

struct DiskGeometry {
  unsigned heads;
  unsigned sectors_per_track;
};

// A 1.44 MB diskette: 80 cylinders, 2 heads, 18 sectors per track; the geometry of a drive
// that tells none of its own.
inline constexpr DiskGeometry kDiskette144 = {2, 18};

// The byte offset of the request's first sector on a medium of `geometry`: kStatusOk, or
// kStatusSectorNotFound for a sector (numbered from 1) or a head outside it.
std::uint8_t sector_offset(const DiskRequest& request, const DiskGeometry& geometry,
                           std::uint64_t& offset);

}  // namespace mivlo
