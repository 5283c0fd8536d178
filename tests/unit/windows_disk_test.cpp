// The Windows disk services: the current drive, a drive letter with no diskette behind it, and
// requests refused before any drive is opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>

#include "platform/windows/disk.h"

namespace mivlo {
namespace {

TEST(WindowsDisk, CurrentDriveIsTheDriveOfTheCurrentDirectory) {
  char directory[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryA(sizeof directory, directory), 0u);
  ASSERT_EQ(directory[1], ':');
  WindowsDisk disk;
  EXPECT_EQ(disk.current_drive(), std::toupper(static_cast<unsigned char>(directory[0])) - 'A');
  EXPECT_EQ(drive_of_path("OLD.RES", disk), disk.current_drive());
}

TEST(WindowsDisk, DriveWithoutDisketteFailsBothTests) {
  for (const char* root : {"A:\\", "B:\\"}) {
    if (::GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR) {
      GTEST_SKIP() << root << " exists on this machine: its diskette may be there";
    }
  }
  WindowsDisk disk;
  for (std::int16_t drive : {0, 1}) {
    for (int mode : {0, 1}) {
      char message[kDriveMessageSize];
      EXPECT_EQ(check_drive(drive, mode, message, disk), 0);
      EXPECT_STREQ(message, "No diskette in drive.");
    }
  }
}

TEST(WindowsDisk, OnlyTheDisketteDrivesAreTried) {
  WindowsDisk disk;
  std::uint8_t sector[kSectorSize];
  DiskRequest request{2, 0, 10, 1, 1, sector};  // C: is never read or written
  EXPECT_EQ(disk.disk_service(kServiceVerify, request) >> 8, 0x80);
  EXPECT_EQ(disk.disk_service(kServiceStatus, request) >> 8, 0x80);
}

// Refused whether or not a diskette is there, and remembered as the drive's last status.
TEST(WindowsDisk, MalformedRequestsAreBadCommands) {
  std::uint8_t sectors[19 * kSectorSize];
  const DiskRequest requests[] = {
      {0, 0, 0, 1, 0, sectors},   // no sectors
      {0, 0, 0, 1, 19, sectors},  // more than 18
      {1, 0, 0, 0, 1, sectors},   // sector 0: they count from 1
      {1, 0, 0, 1, 1, nullptr},   // nowhere for the bytes
  };
  WindowsDisk disk;
  for (std::uint8_t service : {kServiceRead, kServiceWrite, kServiceVerify}) {
    for (DiskRequest request : requests) {
      disk.disk_service(kServiceReset, request);
      EXPECT_EQ(disk.disk_service(service, request) >> 8, 0x01)
          << int{service} << " count " << request.count << " sector " << request.sector;
      EXPECT_EQ(disk.disk_service(kServiceStatus, request) >> 8, 0x01);
    }
  }
}

}  // namespace
}  // namespace mivlo
