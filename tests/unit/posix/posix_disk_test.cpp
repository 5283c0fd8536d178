// The POSIX disk services on diskette image files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/disk.h"

namespace mivlo {
namespace {

// Short names for the service codes that the tests below pass to disk_service; the format service
// is passed as a raw 0x05.
constexpr std::uint8_t V = kServiceVerify;
constexpr std::uint8_t R = kServiceRead;
constexpr std::uint8_t W = kServiceWrite;
constexpr std::uint8_t X = kServiceReset;
constexpr std::uint8_t S = kServiceStatus;

// ---------------------------------------------------------------------------------------------
// PosixDisk on diskette image files

constexpr std::size_t kImageSize = 2880 * kSectorSize;                      // 1.44 MB
// Each cylinder holds two heads of 18 sectors, so cylinder 10, head 0 starts (10 * 2 + 0) * 18 =
// 360 sectors into the image.
constexpr std::size_t kTestSectorOffset = (10 * 2 + 0) * 18 * kSectorSize;  // cylinder 10, head 0

// Byte i is i * 7 plus its sector index, cut to 8 bits. The added sector index sets each sector
// apart from its neighbours, so a read or write that lands on the wrong sector shows up in a
// compare.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / kSectorSize);
  }
  return bytes;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Counts the entries of /proc/self/fd, which include the listing's own descriptor, so the number
// only means something when compared with another count. Gives -1 where /proc is absent.
int open_fd_count() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (readdir(dir) != nullptr) ++n;
  closedir(dir);
  return n;
}

class PosixDiskTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own buffer; TMPDIR is
  // used only when it is set and not empty.
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/drive.XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  // Every image is made writable again before it is unlinked; rmdir succeeds only once all images
  // made through image() are gone.
  void TearDown() override {
    for (const std::string& path : files_) {
      chmod(path.c_str(), 0600);
      unlink(path.c_str());
    }
    rmdir(dir_.c_str());
  }

  // The temporary ofstream is closed at the end of its statement, so the bytes are on disk before
  // chmod sets the mode that the test relies on.
  std::string image(const char* name, const std::vector<std::uint8_t>& bytes, mode_t mode) {
    std::string path = dir_ + "/" + name;
    files_.push_back(path);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  // Never created: a drive given this path has no device behind it.
  std::string missing() const { return dir_ + "/no-such-device"; }

  std::string dir_;
  std::vector<std::string> files_;
};

struct Outcome {
  int result;
  std::string text;
};

// check_drive fills the message buffer, which is copied into the Outcome.
Outcome check(DiskServices& disk, std::int16_t drive, int mode) {
  char message[kDriveMessageSize];
  const int result = check_drive(drive, mode, message, disk);
  return {result, message};
}

// Parameters come in track-then-head order, but DiskRequest takes head before track. The status
// code is the high byte of disk_service's result.
std::uint8_t service(DiskServices& disk, std::uint8_t service, std::uint16_t drive,
                     std::uint16_t track, std::uint16_t head, std::uint16_t sector,
                     std::uint8_t* buffer, std::uint16_t count = 1) {
  DiskRequest request{drive, head, track, sector, count, buffer};
  return static_cast<std::uint8_t>(disk.disk_service(service, request) >> 8);
}

// The first path serves drive 0 and the second drive 1. A passing write check must leave the image
// byte for byte as it was.
TEST_F(PosixDiskTest, WritableImagePassesAndKeepsItsBytes) {
  const std::vector<std::uint8_t> bytes = pattern(kImageSize);
  const std::string path = image("rw.img", bytes, 0644);
  PosixDisk disk(path.c_str(), missing().c_str());

  const Outcome outcome = check(disk, 0, 1);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.text, "No error.");
  EXPECT_EQ(contents(path), bytes);

  // The sector that the test touches is the one at cylinder 10, head 0, sector 1.
  std::uint8_t sector[2 * kSectorSize] = {};
  // Two sectors from cylinder 10, head 0, sector 1 must match the image at kTestSectorOffset.
  EXPECT_EQ(service(disk, R, 0, 10, 0, 1, sector, 2), 0);
  EXPECT_EQ(std::memcmp(sector, bytes.data() + kTestSectorOffset, sizeof sector), 0);
  // Head 1, sector 18 of cylinder 10 lies (10 * 2 + 1) * 18 + 17 = 395 sectors in.
  EXPECT_EQ(service(disk, R, 0, 10, 1, 18, sector), 0);  // last sector of cylinder 10
  EXPECT_EQ(std::memcmp(sector, bytes.data() + (10 * 2 + 1) * 18 * kSectorSize + 17 * kSectorSize,
                        kSectorSize),
            0);
}

TEST_F(PosixDiskTest, WriteLandsOnItsSectorOnly) {
  std::vector<std::uint8_t> bytes = pattern(kImageSize);
  const std::string path = image("rw.img", bytes, 0644);
  PosixDisk disk(path.c_str(), nullptr);

  std::uint8_t sector[kSectorSize];
  std::memset(sector, 0xE5, sizeof sector);
  EXPECT_EQ(service(disk, W, 0, 10, 0, 1, sector), 0);
  std::memset(bytes.data() + kTestSectorOffset, 0xE5, kSectorSize);
  EXPECT_EQ(contents(path), bytes);
}

TEST_F(PosixDiskTest, ImageWithoutWritePermissionIsWriteProtected) {
  // Holds for root too: no write permission bit means write-protected.
  const std::vector<std::uint8_t> bytes = pattern(kImageSize);
  const std::string path = image("ro.img", bytes, 0444);
  // Only drive 1 has an image here; drive 0 has none.
  PosixDisk disk(nullptr, path.c_str());

  // Mode 0 checks for reading, which a read-only image passes; mode 1 checks for writing, which
  // gives result 0 and the write-protect message.
  Outcome outcome = check(disk, 1, 0);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.text, "No error.");
  outcome = check(disk, 1, 1);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.text, "Diskette is write protected.");
  EXPECT_EQ(contents(path), bytes);
}

TEST_F(PosixDiskTest, MissingDeviceMeansNoDiskette) {
  const std::string none = missing();
  PosixDisk disk(none.c_str(), none.c_str());
  for (int mode : {0, 1}) {
    // The drive code is the mode, so drive 0 is checked for reading and drive 1 for writing.
    const Outcome outcome = check(disk, static_cast<std::int16_t>(mode), mode);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.text, "No diskette in drive.");
  }
}

TEST_F(PosixDiskTest, ShortImageIsUnformatted) {
  // A 10 KiB image is far short of kImageSize, and both check modes report it as unformatted.
  const std::string path = image("short.img", pattern(10 * 1024), 0644);
  PosixDisk disk(path.c_str(), nullptr);
  for (int mode : {0, 1}) {
    const Outcome outcome = check(disk, 0, mode);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.text, "Unformatted diskette in drive.");
  }
  // A write behind the end fails and does not grow the image.
  std::uint8_t sector[kSectorSize] = {};
  EXPECT_EQ(service(disk, W, 0, 10, 0, 1, sector), 0xCC);
  EXPECT_EQ(contents(path).size(), 10u * 1024);
}

TEST_F(PosixDiskTest, StatusServiceReportsTheLastOperationPerDrive) {
  const std::string path = image("rw.img", pattern(kImageSize), 0644);
  const std::string none = missing();
  PosixDisk disk(path.c_str(), none.c_str());
  std::uint8_t sector[kSectorSize];

  // Drive 1 has no device, so its reads give 0x80; the status service then answers per drive with
  // its last result.
  EXPECT_EQ(service(disk, R, 1, 10, 0, 1, sector), 0x80);
  EXPECT_EQ(service(disk, R, 0, 10, 0, 1, sector), 0x00);
  EXPECT_EQ(service(disk, S, 1, 0, 0, 0, nullptr), 0x80);
  EXPECT_EQ(service(disk, S, 0, 0, 0, 0, nullptr), 0x00);

  // Cylinders run from 0 to 79 in kImageSize, so cylinder 80 is past the end and gives 0x02.
  EXPECT_EQ(service(disk, V, 0, 80, 0, 1, nullptr), 0x02);  // cylinder 80 is behind the end
  EXPECT_EQ(service(disk, S, 0, 0, 0, 0, nullptr), 0x02);
  EXPECT_EQ(service(disk, S, 0, 0, 0, 0, nullptr), 0x02);  // asking does not clear it
  EXPECT_EQ(service(disk, X, 0, 0, 0, 0, nullptr), 0x00);
  EXPECT_EQ(service(disk, S, 0, 0, 0, 0, nullptr), 0x00);  // a reset does
  EXPECT_EQ(service(disk, S, 1, 0, 0, 0, nullptr), 0x80);

  EXPECT_EQ(service(disk, 0x05, 0, 0, 0, 1, sector), 0x01);  // formatting is not offered
  EXPECT_EQ(service(disk, S, 0, 0, 0, 0, nullptr), 0x01);
}

TEST_F(PosixDiskTest, OnlyDriveCodesZeroAndOneHaveADevice) {
  const std::string path = image("rw.img", pattern(kImageSize), 0644);
  PosixDisk disk(path.c_str(), path.c_str());
  // The constructed disk reports drive 2 as current.
  EXPECT_EQ(disk.current_drive(), 2);

  std::uint8_t sector[kSectorSize];
  // 0x0100 keeps a low byte of 0, so it reads drive 0 and succeeds.
  EXPECT_EQ(service(disk, R, 0x0100, 10, 0, 1, sector), 0x00);  // code 0: the high byte is not seen
  for (std::uint16_t drive : {2, 0x80, 0xF0, 0xFFF0}) {
    EXPECT_EQ(service(disk, V, drive, 10, 0, 1, nullptr), 0x80) << drive;
  }
  // check_drive takes a signed code, and neither 2 nor -16 names drive 0 or 1.
  for (std::int16_t drive : {2, -16}) {
    const Outcome outcome = check(disk, drive, 1);
    EXPECT_EQ(outcome.result, 0) << drive;
    EXPECT_EQ(outcome.text, "No diskette in drive.") << drive;
  }
}

TEST_F(PosixDiskTest, SectorOutsideTheGeometryIsNotFound) {
  const std::string path = image("rw.img", pattern(kImageSize), 0644);
  PosixDisk disk(path.c_str(), nullptr);
  std::uint8_t sector[kSectorSize];
  // Each of the three reads is outside the geometry by one value: a sector of 0, a sector of 19
  // and a head of 2 all give 0x04.
  EXPECT_EQ(service(disk, R, 0, 10, 0, 0, sector), 0x04);   // sectors count from 1
  EXPECT_EQ(service(disk, R, 0, 10, 0, 19, sector), 0x04);  // 18 per track
  EXPECT_EQ(service(disk, R, 0, 10, 2, 1, sector), 0x04);   // 2 heads
}

TEST_F(PosixDiskTest, ClosesTheDeviceAfterEveryCall) {
  const std::string path = image("rw.img", pattern(kImageSize), 0644);
  const std::string ro = image("ro.img", pattern(kImageSize), 0444);
  PosixDisk disk(path.c_str(), ro.c_str());
  // Forty checks over both drives must end with the same count; a descriptor left open after any
  // call would raise it.
  const int before = open_fd_count();
  if (before < 0) GTEST_SKIP() << "no /proc/self/fd";
  for (int i = 0; i < 20; ++i) {
    check(disk, 0, 1);
    check(disk, 1, 1);
  }
  EXPECT_EQ(open_fd_count(), before);
}

}  // namespace
}  // namespace mivlo
