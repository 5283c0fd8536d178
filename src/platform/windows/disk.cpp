#include "platform/windows/disk.h"

#include <direct.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>

namespace mivlo {

namespace {

// A transfer of a few sectors at most; raw volume access wants sector-aligned buffers.
constexpr std::uint16_t kMaxSectors = 18;
alignas(4096) std::uint8_t g_aligned[kMaxSectors * kSectorSize];

std::uint8_t status_of_error(DWORD error, bool writing) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEV_NOT_EXIST:
      return kStatusTimeOut;
    case ERROR_WRITE_PROTECT:
      return kStatusWriteProtected;
    case ERROR_ACCESS_DENIED:
      return writing ? kStatusWriteProtected : kStatusUndefinedError;
    case ERROR_BUSY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kStatusNotReady;
    case ERROR_MEDIA_CHANGED:
      return kStatusDisketteChanged;
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_CRC:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_NOT_DOS_DISK:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return writing ? kStatusWriteFault : kStatusAddressMarkNotFound;
    default:
      return kStatusUndefinedError;
  }
}

// The drive's own geometry where it tells one, else a 1.44 MB diskette's.
DiskGeometry geometry_of(HANDLE volume) {
  DISK_GEOMETRY g;
  DWORD returned = 0;
  if (::DeviceIoControl(volume, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned,
                        nullptr) &&
      g.SectorsPerTrack > 0 && g.TracksPerCylinder > 0) {
    return {g.TracksPerCylinder, g.SectorsPerTrack};
  }
  return kDiskette144;
}

}  // namespace

int WindowsDisk::current_drive() {
  return ::_getdrive() - 1;
}

std::uint8_t WindowsDisk::transfer(std::uint8_t service, const DiskRequest& request) {
  const unsigned code = request.drive & 0xFF;
  if (code > 1) return kStatusTimeOut;
  if (request.count == 0 || request.count > kMaxSectors || request.sector == 0 ||
      request.buffer == nullptr) {
    return kStatusBadCommand;
  }
  const bool writing = service == kServiceWrite;
  wchar_t volume_path[] = L"\\\\.\\A:";
  volume_path[4] = static_cast<wchar_t>(L'A' + code);
  const HANDLE volume =
      ::CreateFileW(volume_path, GENERIC_READ | (writing ? GENERIC_WRITE : 0),
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (volume == INVALID_HANDLE_VALUE) return status_of_error(::GetLastError(), writing);

  std::uint64_t first = 0;
  std::uint8_t status = sector_offset(request, geometry_of(volume), first);

  // The file system on the diskette keeps its own sectors; writing one needs the volume locked.
  DWORD returned = 0;
  bool locked = false;
  if (status == kStatusOk && writing) {
    locked = ::DeviceIoControl(volume, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned,
                               nullptr) != 0;
    if (!locked) status = status_of_error(::GetLastError(), true);
  }
  if (status == kStatusOk) {
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(first);
    const DWORD bytes = request.count * static_cast<DWORD>(kSectorSize);
    DWORD moved = 0;
    if (writing) std::memcpy(g_aligned, request.buffer, bytes);
    const BOOL done = ::SetFilePointerEx(volume, offset, nullptr, FILE_BEGIN) &&
                      (writing ? ::WriteFile(volume, g_aligned, bytes, &moved, nullptr)
                               : ::ReadFile(volume, g_aligned, bytes, &moved, nullptr));
    if (!done) {
      status = status_of_error(::GetLastError(), writing);
    } else if (moved != bytes) {
      status = writing ? kStatusWriteFault : kStatusAddressMarkNotFound;
    } else if (service == kServiceRead) {
      std::memcpy(request.buffer, g_aligned, bytes);
    }
  }
  if (locked) {
    ::DeviceIoControl(volume, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr);
  }
  ::CloseHandle(volume);
  return status;
}

}  // namespace mivlo
