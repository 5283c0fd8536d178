#include "drive/drive.h"

namespace mivlo {

namespace {

// Where the tests touch the diskette: a sector that every formatted diskette has, away from the
// boot sector, the FATs and the root directory.
constexpr std::uint16_t kTestHead = 0;
constexpr std::uint16_t kTestTrack = 10;
constexpr std::uint16_t kTestSector = 1;

std::uint8_t status_of(std::uint16_t result) {
  return static_cast<std::uint8_t>(result >> 8);
}

// Attempts at one operation: a reset after the first failure gives a diskette that was just
// changed, or a motor that was still spinning up, three more chances.
constexpr int kAttempts = 4;

// Gives the status of the last attempt: kStatusOk as soon as one succeeds.
std::uint8_t try_operation(std::uint8_t service, DiskRequest& request, DiskServices& disk) {
  std::uint8_t status = status_of(disk.disk_service(service, request));
  if (status == kStatusOk) return status;
  disk.disk_service(kServiceReset, request);
  for (int attempt = 1; attempt < kAttempts; ++attempt) {
    status = status_of(disk.disk_service(service, request));
    if (status == kStatusOk) return status;
  }
  return status;
}

// The verdict of a phase: the status the BIOS keeps of the last operation on the drive. Some
// BIOSes keep no status of a failed verify or write and report success there; when every
// attempt of the phase failed, a success is not believed and the last attempt's own status
// stands.
std::uint8_t verdict(std::uint8_t attempts, DiskRequest& request, DiskServices& disk) {
  const std::uint8_t kept = status_of(disk.disk_service(kServiceStatus, request));
  return kept == kStatusOk ? attempts : kept;
}

// Appends `text` at `pos`, keeping room for the NUL; gives the new end.
std::size_t append(char (&message)[kDriveMessageSize], std::size_t pos, const char* text) {
  while (*text != '\0' && pos + 1 < kDriveMessageSize) message[pos++] = *text++;
  message[pos] = '\0';
  return pos;
}

// `prefix`, the status in decimal, and ")."
void put_other_error(char (&message)[kDriveMessageSize], const char* prefix, std::uint8_t status) {
  char number[4];  // up to "255"
  int n = 0;
  if (status >= 100) number[n++] = static_cast<char>('0' + status / 100);
  if (status >= 10) number[n++] = static_cast<char>('0' + status / 10 % 10);
  number[n++] = static_cast<char>('0' + status % 10);
  number[n] = '\0';

  std::size_t pos = append(message, 0, prefix);
  pos = append(message, pos, number);
  append(message, pos, ").");
}

void put_read_text(char (&message)[kDriveMessageSize], std::uint8_t status) {
  switch (status) {
    case kStatusOk:
      append(message, 0, "No error.");
      return;
    case kStatusAddressMarkNotFound:
      append(message, 0, "Unformatted diskette in drive.");
      return;
    case kStatusTimeOut:
      append(message, 0, "No diskette in drive.");
      return;
    case kStatusNotReady:
      append(message, 0, "Drive not ready.");
      return;
    default:
      put_other_error(message, "Other error (1: ", status);
  }
}

void put_write_text(char (&message)[kDriveMessageSize], std::uint8_t status) {
  switch (status) {
    case kStatusOk:
      append(message, 0, "No error.");
      return;
    case kStatusWriteProtected:
      append(message, 0, "Diskette is write protected.");
      return;
    default:
      put_other_error(message, "Other error (2: ", status);
  }
}

}  // namespace

std::int16_t drive_of_path(const char* path, DiskServices& disk) {
  if (path[0] != '\0' && path[1] == ':') {
    char designator = path[0];
    if (designator >= 'a' && designator <= 'z') designator = static_cast<char>(designator - 32);
    // The designator is taken as a signed byte: one from 0x80 up gives a negative number. Either
    // way a designator that is not a letter names no drive, and the disk services say so.
    return static_cast<std::int16_t>(static_cast<std::int8_t>(designator) - 'A');
  }
  return static_cast<std::int16_t>(disk.drive_of_undesignated(path));
}

int check_drive(std::int16_t drive, int mode, char (&message)[kDriveMessageSize],
                DiskServices& disk) {
  std::uint8_t sector[kSectorSize] = {};
  const DiskRequest kept = {
      static_cast<std::uint16_t>(drive), kTestHead, kTestTrack, kTestSector, 1, sector};
  // The disk services may change the request they are handed; every phase starts afresh.
  DiskRequest request = kept;

  // Read test: can the sector be read at all (verify moves no data)?
  std::uint8_t status = verdict(try_operation(kServiceVerify, request, disk), request, disk);
  put_read_text(message, status);
  if (mode == 0 || status != kStatusOk) return status == kStatusOk ? 1 : 0;

  // Only the two diskette drives get the write test: rewriting a sector of a hard disk, or of a
  // drive code that names no drive, is not worth the risk.
  if (drive != 0 && drive != 1) return 1;

  // Write test: read the sector and put the same bytes back, so its contents stay as they were.
  // When no read succeeded there is nothing to put back, and the read's status is the verdict.
  request = kept;
  std::uint8_t attempts = try_operation(kServiceRead, request, disk);
  if (attempts == kStatusOk) {
    request = kept;
    attempts = try_operation(kServiceWrite, request, disk);
  }
  status = verdict(attempts, request, disk);
  put_write_text(message, status);
  return status == kStatusOk ? 1 : 0;
}

}  // namespace mivlo
