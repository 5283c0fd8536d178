// Which drive a path names, and the diskette read and write tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivlo {

// One request to the PC disk services: which sector, and where its 512 bytes go.
struct DiskRequest {
  std::uint16_t drive;  // only the low 8 bits reach the disk services
  std::uint16_t head;
  std::uint16_t track;  // cylinder
  std::uint16_t sector;
  std::uint16_t count;  // number of sectors
  std::uint8_t* buffer;
};

inline constexpr std::size_t kSectorSize = 512;
inline constexpr std::size_t kDriveMessageSize = 32;

// Disk services (status byte in the high byte of the result word).
enum : std::uint8_t {
  kServiceReset = 0x00,
  kServiceStatus = 0x01,
  kServiceRead = 0x02,
  kServiceWrite = 0x03,
  kServiceVerify = 0x04,
};

// BIOS disk status bytes, the high byte of a disk service's result.
enum : std::uint8_t {
  kStatusOk = 0x00,
  kStatusBadCommand = 0x01,
  kStatusAddressMarkNotFound = 0x02,  // an unformatted or unreadable sector
  kStatusWriteProtected = 0x03,
  kStatusSectorNotFound = 0x04,
  kStatusDisketteChanged = 0x06,
  kStatusTimeOut = 0x80,  // no diskette in the drive
  kStatusNotReady = 0xAA,
  kStatusUndefinedError = 0xBB,
  kStatusWriteFault = 0xCC,
};

// The two services of a system that the drive test needs.
class DiskServices {
 public:
  // The current default drive, 0 for A:.
  virtual int current_drive() = 0;
  // The drive of a path that has no drive designator: the current drive, unless the system's
  // own path syntax names one some other way.
  virtual int drive_of_undesignated(const char* path) {
    static_cast<void>(path);
    return current_drive();
  }
  // One disk-service call; the high byte of the result is the status byte.
  virtual std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) = 0;

 protected:
  ~DiskServices() = default;
};

// 0 for A:, 1 for B:, ...; the current drive when the path has no designator.
std::int16_t drive_of_path(const char* path, DiskServices& disk);

// mode 0: read test; mode 1: read test, then write test (drives 0 and 1 only).
// Gives 1 when the drive passed, else 0; leaves a NUL-terminated text in `message` either way.
int check_drive(std::int16_t drive, int mode, char (&message)[kDriveMessageSize],
                DiskServices& disk);

}  // namespace mivlo
