// The Windows disk services: the current drive, also of a directory without a drive letter; a
// drive letter with no diskette behind it; requests refused before any drive is opened; and the
// write test's verdict when the volume cannot be locked for the write.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cwchar>
#include <memory>
#include <set>
#include <string>

#include "host.h"
#include "main/run.h"
#include "support/string_stream.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::StringStream;

TEST(WindowsDisk, CurrentDriveIsTheDriveOfTheCurrentDirectory) {
  char directory[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryA(sizeof directory, directory), 0u);
  ASSERT_EQ(directory[1], ':');
  WindowsDisk disk;
  EXPECT_EQ(disk.current_drive(), std::toupper(static_cast<unsigned char>(directory[0])) - 'A');
  EXPECT_EQ(drive_of_path("OLD.RES", disk), disk.current_drive());
}

TEST(WindowsDisk, DriveOfDirectory) {
  const struct {
    const wchar_t* directory;
    int drive;
  } cases[] = {
      {L"A:\\", 0},
      {L"b:\\work", 1},
      {L"C:\\Users", 2},
      {L"z:\\tmp", 25},
      {L"\\\\?\\A:\\work", 0},  // the long form of a drive path is still that drive
      {L"\\\\.\\B:\\", 1},
      {L"\\\\server\\share\\dir", 2},  // a share has no drive letter, and no diskette
      {L"\\\\?\\UNC\\server\\share", 2},
      {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}\\work", 2},
      {L"unix\\tmp", 2},  // how Wine shows a directory of the Unix file system
      {L"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drive_of_directory(c.directory), c.drive) << c.directory;
  }
}

// Behind "\\?\" or "\\.\" a drive letter names its drive as "A:" does, whatever the current
// drive; such a path without a drive letter (a share, a device) lies on no diskette.
TEST(WindowsDisk, DriveBehindADevicePrefix) {
  const struct {
    const char* path;
    int drive;
  } cases[] = {
      {"\\\\?\\A:\\g.res", 0},    {"\\\\.\\b:\\g.res", 1},  {"//?/A:/g.res", 0},
      {"\\\\?\\C:\\t\\a.res", 2}, {"\\\\?\\Z:\\a.res", 25}, {"\\\\?\\UNC\\server\\share\\a.res", 2},
      {"\\\\.\\pipe\\a", 2},
  };
  WindowsDisk disk;
  for (const auto& c : cases) EXPECT_EQ(drive_of_path(c.path, disk), c.drive) << c.path;
}

// `path` under a name without a drive letter that the system takes as the current directory:
// the volume's GUID name on Windows, Wine's name of the Unix directory under Wine. Empty when
// there is none.
std::wstring directory_without_drive_letter(const std::wstring& path) {
  std::wstring candidates[2];
  wchar_t volume[MAX_PATH];
  wchar_t name[MAX_PATH];
  if (::GetVolumePathNameW(path.c_str(), volume, MAX_PATH) &&
      ::GetVolumeNameForVolumeMountPointW(volume, name, MAX_PATH)) {
    candidates[0] = name + path.substr(std::wcslen(volume));
  }
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_name != nullptr) {
    if (char* unix_path = unix_name(path.c_str())) {
      candidates[1] = L"\\\\?\\unix";
      for (const char* p = unix_path; *p != '\0'; ++p) {
        candidates[1] += *p == '/' ? L'\\' : wchar_t(*p);
      }
      ::HeapFree(::GetProcessHeap(), 0, unix_path);
    }
  }
  for (const std::wstring& candidate : candidates) {
    wchar_t current[MAX_PATH];
    if (!candidate.empty() && ::SetCurrentDirectoryW(candidate.c_str()) &&
        ::GetCurrentDirectoryW(MAX_PATH, current) > 0 && current[1] != L':') {
      return candidate;
    }
  }
  return {};
}

// Before, such a directory was drive -1 and every relative path failed as "No diskette in drive."
TEST(WindowsDisk, RelativePathsInADirectoryWithoutDriveLetterAreNotTested) {
  test::TempDir dir;
  test::V1Fixture().record(Section::employer, 1, "ACME").write(dir / "old.res");
  wchar_t home[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, home), 0u);
  struct Restore {
    const wchar_t* home;
    ~Restore() { ::SetCurrentDirectoryW(home); }  // before the folder goes: it is in use
  } restore{home};
  std::wstring wide_dir;
  for (char c : dir.path()) wide_dir += c == '/' ? L'\\' : wchar_t(c);  // ASCII: the temp folder
  if (directory_without_drive_letter(wide_dir).empty()) {
    GTEST_SKIP() << "no name without a drive letter is taken as the current directory here";
  }

  WindowsDisk disk;
  EXPECT_EQ(disk.current_drive(), 2);
  EXPECT_EQ(drive_of_path("OLD.RES", disk), 2);
  EXPECT_EQ(drive_of_path("\\OLD.RES", disk), 2);

  StringStream console;
  auto files = std::make_unique<WindowsFiles>();
  auto rs = std::make_unique<RecordSet>();
  System system{console, disk, *files};
  const char* argv[] = {"mivlo", "old.res", "new.res"};
  EXPECT_EQ(run(3, argv, system, *rs), 0);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"}));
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

// The write test writes a sector only under the volume lock, which anything else open on the
// volume (a command prompt in A:) prevents. Without the lock the medium itself says whether it
// takes writes; a refusal is never taken for write protection.
TEST(WindowsDisk, WriteTestVerdict) {
  const struct {
    VolumeWrite steps;  // lock, is-writable, write
    std::uint8_t status;
  } cases[] = {
      {{0, 0, 0}, 0x00},                    // locked and written back
      {{0, 0, ERROR_WRITE_PROTECT}, 0x03},  // the write met a protected medium
      {{0, 0, ERROR_WRITE_FAULT}, 0xCC},    // short or failed write
      {{0, 0, ERROR_NOT_READY}, 0x80},      // the diskette left meanwhile
      {{0, 0, ERROR_ACCESS_DENIED}, 0xBB},  // refused: not the medium's doing
      {{ERROR_ACCESS_DENIED, 0, 0}, 0x00},  // held by another: writable medium
      {{ERROR_SHARING_VIOLATION, 0, 0}, 0x00},
      {{ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, 0}, 0x03},  // held, and protected
      {{ERROR_ACCESS_DENIED, ERROR_NOT_READY, 0}, 0x80},
      {{ERROR_ACCESS_DENIED, ERROR_INVALID_FUNCTION, 0}, 0xBB},  // the drive cannot tell
      {{ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0}, 0xBB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_of_volume_write(c.steps), c.status)
        << c.steps.lock_error << " " << c.steps.writable_error << " " << c.steps.write_error;
  }
}

}  // namespace
}  // namespace mivlo
