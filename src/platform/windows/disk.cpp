#include "platform/windows/disk.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "platform/windows/path.h"

namespace mivlo {

namespace {

// A transfer of a few sectors at most; raw volume access wants sector-aligned buffers.
constexpr std::uint16_t kMaxSectors = 18;
alignas(4096) std::uint8_t g_aligned[kMaxSectors * kSectorSize];

// The current directory, read to find its drive.
wchar_t g_directory[kWidePathCapacity];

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

// The raw volume of drive code 0 (A:) or 1 (B:), for reading or for reading and writing.
HANDLE open_volume(unsigned code, bool writing) {
  wchar_t volume_path[] = L"\\\\.\\A:";
  volume_path[4] = static_cast<wchar_t>(L'A' + code);
  return ::CreateFileW(volume_path, GENERIC_READ | (writing ? GENERIC_WRITE : 0),
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The error of a call that failed; never 0, which would read as success.
DWORD last_error() {
  const DWORD error = ::GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

}  // namespace

int drive_of_directory(const wchar_t* directory) {
  const auto letter = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
  };
  // "\\?\X:\" and "\\.\X:\" name the drive's own file system, as "X:\" does.
  if (directory[0] == L'\\' && directory[1] == L'\\' &&
      (directory[2] == L'?' || directory[2] == L'.') && directory[3] == L'\\') {
    directory += 4;
  }
  if (!letter(directory[0]) || directory[1] != L':') return 2;
  return (directory[0] | 0x20) - L'a';
}

std::uint8_t status_of_volume_write(const VolumeWrite& steps) {
  const DWORD error = steps.lock_error != 0 ? steps.writable_error : steps.write_error;
  return error == 0 ? std::uint8_t{kStatusOk} : status_of_error(error, true);
}

int WindowsDisk::current_drive() {
  const DWORD length = ::GetCurrentDirectoryW(kWidePathCapacity, g_directory);
  if (length == 0 || length >= kWidePathCapacity) return 2;  // no directory to tell a drive by
  return drive_of_directory(g_directory);
}

int WindowsDisk::drive_of_undesignated(const char* path) {
  const std::size_t prefix = device_prefix_length(path);
  if (prefix == 0) return current_drive();
  const char letter = static_cast<char>(path[prefix] | 0x20);
  return letter >= 'a' && letter <= 'z' && path[prefix + 1] == ':' ? letter - 'a' : 2;
}

std::uint8_t WindowsDisk::transfer(std::uint8_t service, const DiskRequest& request) {
  const unsigned code = request.drive & 0xFF;
  if (code > 1) return kStatusTimeOut;
  if (request.count == 0 || request.count > kMaxSectors || request.sector == 0 ||
      request.buffer == nullptr) {
    return kStatusBadCommand;
  }
  const bool writing = service == kServiceWrite;
  VolumeWrite steps = {};
  HANDLE volume = open_volume(code, writing);
  if (volume == INVALID_HANDLE_VALUE && writing && ::GetLastError() == ERROR_ACCESS_DENIED) {
    // No right to write raw sectors: the medium can still say whether it takes writes.
    steps.lock_error = ERROR_ACCESS_DENIED;
    volume = open_volume(code, false);
  }
  if (volume == INVALID_HANDLE_VALUE) return status_of_error(::GetLastError(), writing);

  std::uint64_t first = 0;
  std::uint8_t status = sector_offset(request, geometry_of(volume), first);
  if (status != kStatusOk) {
    ::CloseHandle(volume);
    return status;
  }
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(first);
  const DWORD bytes = request.count * static_cast<DWORD>(kSectorSize);
  DWORD moved = 0;
  DWORD returned = 0;
  if (!writing) {
    if (!::SetFilePointerEx(volume, offset, nullptr, FILE_BEGIN) ||
        !::ReadFile(volume, g_aligned, bytes, &moved, nullptr)) {
      status = status_of_error(::GetLastError(), false);
    } else if (moved != bytes) {
      status = kStatusAddressMarkNotFound;
    } else if (service == kServiceRead) {
      std::memcpy(request.buffer, g_aligned, bytes);
    }
  } else {
    // Windows lets a program write a mounted volume's sectors only while it holds the volume
    // locked, and the lock is refused while any other handle is open on it.
    if (steps.lock_error == 0 &&
        !::DeviceIoControl(volume, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr)) {
      steps.lock_error = last_error();
    }
    if (steps.lock_error != 0) {
      if (!::DeviceIoControl(volume, IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned,
                             nullptr)) {
        steps.writable_error = last_error();
      }
    } else {
      std::memcpy(g_aligned, request.buffer, bytes);
      if (!::SetFilePointerEx(volume, offset, nullptr, FILE_BEGIN) ||
          !::WriteFile(volume, g_aligned, bytes, &moved, nullptr)) {
        steps.write_error = last_error();
      } else if (moved != bytes) {
        steps.write_error = ERROR_WRITE_FAULT;
      }
      ::DeviceIoControl(volume, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr);
    }
    status = status_of_volume_write(steps);
  }
  ::CloseHandle(volume);
  return status;
}

}  // namespace mivlo
