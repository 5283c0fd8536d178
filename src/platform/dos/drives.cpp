#include "platform/dos/drives.h"

#include "platform/dos/cleanup.h"
#include "platform/dos/dos.h"

namespace mivlo {

namespace {

// SeaBIOS's status for a drive without a diskette.
constexpr std::uint8_t kStatusControllerFailure = 0x20;

// Whether the BIOS sees a medium in the drive: the drive test's sector read once, and once more
// after a reset (a diskette just changed fails the first read). Only an answer that there is no
// such drive or nothing in it counts as not seen; any other failure is the BIOS's to report.
bool bios_sees_medium(DosDisk& bios, std::uint8_t drive) {
  std::uint8_t sector[kSectorSize];
  DiskRequest request{};
  for (int attempt = 0; attempt < 2; ++attempt) {
    request = {drive, 0, 10, 1, 1, sector};
    if (bios.disk_service(kServiceRead, request) >> 8 == kStatusOk) return true;
    if (attempt == 0) bios.disk_service(kServiceReset, request);
  }
  // The status the BIOS keeps, as the drive test takes it (DOSBox's read of a drive without an
  // image gives FFh, then the kept status 01h).
  const std::uint8_t status =
      static_cast<std::uint8_t>(bios.disk_service(kServiceStatus, request) >> 8);
  return status != kStatusBadCommand && status != kStatusControllerFailure &&
         status != kStatusTimeOut && status != kStatusNotReady;
}

// Whether DOS gives drive `drive` (0 for A:) its parameter block without asking for a diskette:
// a drive of its own that needs no BIOS drive (DOSBox's folder mounted as A:). Never asked of a
// letter that shares its drive with another and is not the one in use now (the B: of a
// one-drive PC), for which DOS would ask for the diskette to be changed and wait for a key; nor
// where DOS cannot say (before 3.2). A drive DOS cannot read (an empty diskette drive) makes a
// critical error, which fails the call.
bool dos_gives_drive(std::uint8_t drive) {
  const auto letter = static_cast<std::uint8_t>(drive + 1);
  const dos::Registers map = dos::int21({.ax = 0x440E, .bx = letter});
  if (map.carry) return false;
  const std::uint8_t in_use = map.ax & 0xFF;  // 0: the drive has this letter only
  if (in_use != 0 && in_use != letter) return false;
  const std::uint8_t errors = g_critical_errors;
  std::uint32_t a = 0x3200, d = letter;
  // DS:BX comes back pointing into DOS.
  asm volatile("push %%ds\n\tint $0x21\n\tpop %%ds"
               : "+a"(a), "+d"(d)
               :
               : "ebx", "ecx", "esi", "edi", "memory", "cc");
  return (a & 0xFF) == 0 && g_critical_errors == errors;
}

}  // namespace

std::uint16_t DosDrives::disk_service(std::uint8_t service, DiskRequest& request) {
  const std::uint8_t drive = request.drive & 0xFF;
  if (drive < 2 && access_of(drive) == DriveAccess::dos_only) return kStatusOk << 8;
  return bios_.disk_service(service, request);
}

// The BIOS's verdict stands wherever the BIOS sees a medium, and wherever DOS does not give
// the drive either.
DosDrives::DriveAccess DosDrives::access_of(std::uint8_t drive) {
  if (access_[drive] == DriveAccess::unknown) {
    const bool dos_only = !bios_sees_medium(bios_, drive) && dos_gives_drive(drive);
    access_[drive] = dos_only ? DriveAccess::dos_only : DriveAccess::bios;
  }
  return access_[drive];
}

}  // namespace mivlo
