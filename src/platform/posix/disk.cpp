#include "platform/posix/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <linux/fd.h>
#include <sys/ioctl.h>
#endif

namespace mivlo {

namespace {

std::uint8_t status_of_errno(int error, bool writing) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:  // the floppy driver's answer when no diskette is in the drive
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return kStatusTimeOut;
    case EROFS:
    case EACCES:
    case EPERM:
      return writing ? kStatusWriteProtected : kStatusUndefinedError;
    case EBUSY:
    case EAGAIN:
      return kStatusNotReady;
    case EIO:
    case ENOSPC:
    case EFBIG:
      return writing ? kStatusWriteFault : kStatusAddressMarkNotFound;
    default:
      return kStatusUndefinedError;
  }
}

DiskGeometry geometry_of([[maybe_unused]] int fd, [[maybe_unused]] const struct stat& st) {
#if defined(__linux__)
  // Only a block device can be a floppy drive; an image file has no geometry of its own.
  if (S_ISBLK(st.st_mode)) {
    floppy_struct params{};
    if (ioctl(fd, FDGETPRM, &params) == 0 && params.head > 0 && params.sect > 0) {
      return {params.head, params.sect};
    }
  }
#endif
  return kDiskette144;
}

std::uint8_t read_sector(int fd, std::uint8_t* data, off_t offset) {
  std::size_t done = 0;
  while (done < kSectorSize) {
    const ssize_t n = pread(fd, data + done, kSectorSize - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return status_of_errno(errno, false);
    if (n == 0) return kStatusAddressMarkNotFound;  // beyond the end of the medium
    done += static_cast<std::size_t>(n);
  }
  return kStatusOk;
}

std::uint8_t write_sector(int fd, const std::uint8_t* data, off_t offset) {
  std::size_t done = 0;
  while (done < kSectorSize) {
    const ssize_t n =
        pwrite(fd, data + done, kSectorSize - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return status_of_errno(errno, true);
    if (n == 0) return kStatusWriteFault;
    done += static_cast<std::size_t>(n);
  }
  return kStatusOk;
}

std::uint8_t transfer_open(int fd, std::uint8_t service, const DiskRequest& request) {
  const bool writing = service == kServiceWrite;
  struct stat st;
  if (fstat(fd, &st) != 0) return status_of_errno(errno, writing);
  // A device or image that nobody may write is write-protected, for root too.
  if (writing && (st.st_mode & 0222) == 0) return kStatusWriteProtected;

  std::uint64_t offset = 0;
  const std::uint8_t placed = sector_offset(request, geometry_of(fd, st), offset);
  if (placed != kStatusOk) return placed;
  const off_t first = static_cast<off_t>(offset);
  const off_t end = first + static_cast<off_t>(request.count) * static_cast<off_t>(kSectorSize);
  // An image file has the fixed size of its diskette: a write behind its end must not grow it.
  if (writing && S_ISREG(st.st_mode) && end > st.st_size) return kStatusWriteFault;

  for (off_t offset = first; offset < end; offset += static_cast<off_t>(kSectorSize)) {
    std::uint8_t* data = request.buffer + (offset - first);
    std::uint8_t status = kStatusOk;
    if (service == kServiceVerify) {
      std::uint8_t scratch[kSectorSize];
      status = read_sector(fd, scratch, offset);
    } else if (writing) {
      status = write_sector(fd, data, offset);
    } else {
      status = read_sector(fd, data, offset);
    }
    if (status != kStatusOk) return status;
  }
  // The write has happened only once it is on the medium; a failing write-back is the write's
  // failure. A file that cannot be synced at all (EINVAL) has nothing left to write back.
  if (writing && fdatasync(fd) != 0 && errno != EINVAL) return status_of_errno(errno, true);
  return kStatusOk;
}

std::uint8_t transfer_path(const char* path, std::uint8_t service, const DiskRequest& request) {
  if (path == nullptr) return kStatusTimeOut;
  if (request.count == 0 || (service != kServiceVerify && request.buffer == nullptr)) {
    return kStatusBadCommand;
  }
  const bool writing = service == kServiceWrite;
  int fd;
  do {
    fd = open(path, (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return status_of_errno(errno, writing);
  const std::uint8_t status = transfer_open(fd, service, request);
  close(fd);
  return status;
}

}  // namespace

PosixDisk::PosixDisk() : PosixDisk("/dev/fd0", "/dev/fd1") {}

PosixDisk::PosixDisk(const char* drive0_path, const char* drive1_path)
    : paths_{drive0_path, drive1_path} {}

int PosixDisk::current_drive() {
  return 2;
}

std::uint8_t PosixDisk::transfer(std::uint8_t service, const DiskRequest& request) {
  const unsigned drive_code = request.drive & 0xFF;
  return transfer_path(drive_code <= 1 ? paths_[drive_code] : nullptr, service, request);
}

}  // namespace mivlo
