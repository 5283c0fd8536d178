/*
 * Answers disk services from scripts instead of a drive. Each call is logged, with a copy of a
 * write's buffer. Each transfer takes the next byte of its script. The status service reports the
 * last transfer's status unless its own script still has entries.
 */
#include "support/fake_disk.h"

#include <cstring>

namespace mivlo::test {

int FakeDisk::current_drive() {
  ++current_drive_calls;
  return current;
}

std::uint16_t FakeDisk::disk_service(std::uint8_t service, DiskRequest& request) {
  DiskCall call{service,        request.drive, request.head,   request.track,
                request.sector, request.count, request.buffer, {}};
  // The copy is taken before any status is chosen, so the log keeps what was sent even when the
  // script fails the write.
  if (service == kServiceWrite && request.buffer != nullptr) {
    std::memcpy(call.written.data(), request.buffer, kSectorSize);
  }
  calls.push_back(call);

  std::uint8_t status = 0;
  switch (service) {
    case kServiceReset:
      return 0;
    case kServiceStatus:
      if (!status_script.empty()) {
        status = status_script.front();
        status_script.pop_front();
      } else {
        status = last_;
      }
      if (clobber_on_status) {
        request = DiskRequest{0x7F7F, 7, 77, 9, 5, nullptr};
      }
      return static_cast<std::uint16_t>(status << 8);
    default:
      if (!script.empty()) {
        status = script.front();
        script.pop_front();
      }
      // Stored even when the script has run out, so a status call after an unscripted transfer
      // reports 0, not an earlier failure.
      last_ = status;
      if (status == 0 && request.buffer != nullptr) {
        if (service == kServiceRead) std::memcpy(request.buffer, sector.data(), kSectorSize);
        if (service == kServiceWrite) std::memcpy(sector.data(), request.buffer, kSectorSize);
      }
      // The low byte carries noise, which the caller must ignore.
      return static_cast<std::uint16_t>(status << 8 | 0x5A);
  }
}

std::vector<std::uint8_t> FakeDisk::services() const {
  std::vector<std::uint8_t> out;
  for (const DiskCall& call : calls) out.push_back(call.service);
  return out;
}

}  // namespace mivlo::test
