/*
 * Answers the PC disk services for a hosted drive, keeping a last status for each drive code that
 * the status service reports back; sector_offset turns a sector address into a byte offset for a
 * given geometry.
 */
#include "drive/hosted_disk.h"

namespace mivlo {

std::uint16_t HostedDisk::disk_service(std::uint8_t service, DiskRequest& request) {
  const std::uint8_t drive_code = static_cast<std::uint8_t>(request.drive & 0xFF);
  std::uint8_t status = kStatusOk;
  switch (service) {
    case kServiceReset:
      break;
    case kServiceStatus:
      return static_cast<std::uint16_t>(last_status_[drive_code] << 8);
    case kServiceRead:
    case kServiceWrite:
    case kServiceVerify:
      status = transfer(service, request);
      break;
    default:
      status = kStatusBadCommand;
  }
  // Every service but status records its outcome here, a reset's success and an unknown service's
  // bad-command status included.
  last_status_[drive_code] = status;
  return static_cast<std::uint16_t>(status << 8);
}

std::uint8_t sector_offset(const DiskRequest& request, const DiskGeometry& geometry,
                           std::uint64_t& offset) {
  if (request.sector == 0 || request.sector > geometry.sectors_per_track ||
      request.head >= geometry.heads) {
    return kStatusSectorNotFound;
  }
  // Sectors count from 1: with 2 heads and 9 sectors per track, track 10, head 0, sector 1 gives
  // ((10*2+0)*9+0)*512 = 92160.
  offset =
      ((std::uint64_t{request.track} * geometry.heads + request.head) * geometry.sectors_per_track +
       (request.sector - 1u)) *
      kSectorSize;
  return kStatusOk;
}

}  // namespace mivlo
