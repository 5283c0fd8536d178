/*
 * Tests drive_of_path and check_drive against FakeDisk, which records each disk service call and
 * answers from scripted statuses. drive_of_path takes the drive from a leading "X:" designator and
 * otherwise asks the disk for the current drive. check_drive verifies the sector at head 0, track
 * 10, sector 1, resetting once after the first failure and trying up to four verifies, and takes
 * the verdict from the status service. Only for mode 1 on drives 0 and 1 does it then read that
 * sector and write the same bytes back, with the same retry pattern. Finally it turns the outcome
 * into a message.
 */
#include "drive/drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/fake_disk.h"

namespace mivlo {
namespace {

using test::DiskCall;
using test::FakeDisk;

// Single-letter names keep the expected call sequences short.
constexpr std::uint8_t V = kServiceVerify;
constexpr std::uint8_t R = kServiceRead;
constexpr std::uint8_t W = kServiceWrite;
constexpr std::uint8_t X = kServiceReset;
constexpr std::uint8_t S = kServiceStatus;

// ---------------------------------------------------------------------------------------------
// drive_of_path

struct PathCase {
  const char* path;
  int current;
  std::int16_t expected;
  bool asks_current;
};

TEST(DriveOfPath, Table) {
  // With ':' as the second character, the result is the first byte minus 'A', and only 'a' to 'z'
  // are made capitals first. So 'b' gives 66 − 65 = 1, and '1' (49) gives −16. Bytes from 0x80 up
  // count as negative chars: 0x80 gives −128 − 65.
  const PathCase cases[] = {
      {"a:", 2, 0, false},
      {"A:", 2, 0, false},
      {"A:OLD.RES", 2, 0, false},
      {"b:", 2, 1, false},
      {"B:NEW.RES", 2, 1, false},
      {"c:", 0, 2, false},
      {"C:", 0, 2, false},
      {"z:", 0, 25, false},
      {"OLD.RES", 0, 0, true},
      {"OLD.RES", 2, 2, true},
      {"\\DATA\\OLD.RES", 0, 0, true},
      {"", 0, 0, true},
      {"", 2, 2, true},
      {"A", 2, 2, true},  // one character: no designator
      {"XA:", 2, 2, true},
      {"1:X", 0, -16, false},           // '1' is 49
      {"`:", 0, 31, false},             // the byte before 'a' is not turned into a capital
      {"{:", 0, 58, false},             // nor the byte after 'z'
      {"\x80:X", 0, -128 - 65, false},  // a designator byte from 0x80 up is negative
      {"\xff:", 0, -1 - 65, false},
  };
  for (const PathCase& c : cases) {
    FakeDisk disk;
    disk.current = c.current;
    EXPECT_EQ(drive_of_path(c.path, disk), c.expected) << '"' << c.path << '"';
    // The current drive is asked for exactly once, and only for a path without a designator.
    EXPECT_EQ(disk.current_drive_calls, c.asks_current ? 1 : 0) << '"' << c.path << '"';
    // Working out the drive never calls a disk service.
    EXPECT_TRUE(disk.calls.empty());
  }
}

// ---------------------------------------------------------------------------------------------
// check_drive against scripted statuses

struct CheckCase {
  const char* name;
  std::int16_t drive;
  int mode;
  std::vector<std::uint8_t> script;  // statuses of the verify, read and write calls in order
  std::vector<std::uint8_t> services;
  // 1 when the drive passes, 0 otherwise; text is the message it must produce.
  int result;
  const char* text;
};

// Every recorded call, resets and status queries included, must carry the same request.
void expect_test_sector(const FakeDisk& disk, std::uint8_t drive_code, const char* name) {
  for (const DiskCall& call : disk.calls) {
    // The request holds only the low byte of the drive, so 256 becomes 0x00 and −1 becomes 0xFF.
    EXPECT_EQ(call.drive & 0xFF, drive_code) << name;
    EXPECT_EQ(call.head, 0) << name;
    EXPECT_EQ(call.track, 10) << name;
    EXPECT_EQ(call.sector, 1) << name;
    EXPECT_EQ(call.count, 1) << name;
    EXPECT_NE(call.buffer, nullptr) << name;
  }
}

TEST(CheckDrive, CallSequencesAndTexts) {
  // One 0x80 for each of the four verifies.
  const std::vector<std::uint8_t> no_diskette = {0x80, 0x80, 0x80, 0x80};
  const CheckCase cases[] = {
      {"ready, read test", 0, 0, {0}, {V, S}, 1, "No error."},
      {"ready, drive A", 0, 1, {0, 0, 0}, {V, S, R, W, S}, 1, "No error."},
      {"ready, drive B", 1, 1, {0, 0, 0}, {V, S, R, W, S}, 1, "No error."},
      {"no diskette, read test", 0, 0, no_diskette, {V, X, V, V, V, S}, 0, "No diskette in drive."},
      {"no diskette, write test",
       1,
       1,
       no_diskette,
       {V, X, V, V, V, S},
       0,
       "No diskette in drive."},
      {"verify passes on the second try", 0, 0, {0x80, 0}, {V, X, V, S}, 1, "No error."},
      {"verify passes on the fourth try",
       0,
       1,
       {0x80, 0x80, 0x80, 0, 0, 0},
       {V, X, V, V, V, S, R, W, S},
       1,
       "No error."},
      {"unformatted", 0, 0, {2, 2, 2, 2}, {V, X, V, V, V, S}, 0, "Unformatted diskette in drive."},
      {"not ready", 1, 1, {0xAA, 0xAA, 0xAA, 0xAA}, {V, X, V, V, V, S}, 0, "Drive not ready."},
      {"other read error", 0, 0, {1, 1, 1, 1}, {V, X, V, V, V, S}, 0, "Other error (1: 1)."},
      {"other read error, three digits",
       0,
       0,
       {0xFF, 0xFF, 0xFF, 0xFF},
       {V, X, V, V, V, S},
       0,
       "Other error (1: 255)."},
      {"other read error, two digits",
       0,
       0,
       {0x20, 0x20, 0x20, 0x20},
       {V, X, V, V, V, S},
       0,
       "Other error (1: 32)."},
      {"write protected",
       0,
       1,
       {0, 0, 3, 3, 3, 3},
       {V, S, R, W, X, W, W, W, S},
       0,
       "Diskette is write protected."},
      {"other write error",
       1,
       1,
       {0, 0, 0xBB, 0xBB, 0xBB, 0xBB},
       {V, S, R, W, X, W, W, W, S},
       0,
       "Other error (2: 187)."},
      {"read and write each pass on the second try",
       0,
       1,
       {0, 2, 0, 0xCC, 0},
       {V, S, R, X, R, W, X, W, S},
       1,
       "No error."},
      // No read succeeded: nothing is written, and the read's status gets a write-test text.
      {"every read of the write test fails",
       0,
       1,
       {0, 0x80, 0x80, 0x80, 0x80},
       {V, S, R, X, R, R, R, S},
       0,
       "Other error (2: 128)."},
      {"every read fails with 0x03",
       0,
       1,
       {0, 3, 3, 3, 3},
       {V, S, R, X, R, R, R, S},
       0,
       "Diskette is write protected."},
      // Only drives 0 and 1 get the write test.
      {"designator 1: (-16), ready", -16, 1, {0}, {V, S}, 1, "No error."},
      {"designator 1: (-16), no drive",
       -16,
       1,
       no_diskette,
       {V, X, V, V, V, S},
       0,
       "No diskette in drive."},
      {"drive C:", 2, 1, {0}, {V, S}, 1, "No error."},
      {"drive -1 (code 0xFF)", -1, 1, {0}, {V, S}, 1, "No error."},
      {"drive 256 (code 0x00)", 256, 1, {0}, {V, S}, 1, "No error."},
  };
  for (const CheckCase& c : cases) {
    FakeDisk disk;
    disk.script.assign(c.script.begin(), c.script.end());
    char message[kDriveMessageSize];
    // With '#' filling the buffer, STREQ fails unless check_drive writes a terminated text.
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(check_drive(c.drive, c.mode, message, disk), c.result) << c.name;
    EXPECT_STREQ(message, c.text) << c.name;
    EXPECT_EQ(disk.services(), c.services) << c.name;
    // Every scripted status must be used, so the function made no fewer calls than the script
    // expects.
    EXPECT_TRUE(disk.script.empty()) << c.name << ": script not used up";
    expect_test_sector(disk, static_cast<std::uint8_t>(c.drive & 0xFF), c.name);
    for (const DiskCall& call : disk.calls) {
      // The drive passes through at its full 16 bits as well; −1 shows up as 0xFFFF.
      EXPECT_EQ(call.drive, static_cast<std::uint16_t>(c.drive)) << c.name;
    }
  }
}

TEST(CheckDrive, WritesBackTheBytesItRead) {
  FakeDisk disk;
  // Multiplying by 37 and keeping the low byte gives a varied pattern, so a changed or shifted
  // byte shows.
  for (std::size_t i = 0; i < kSectorSize; ++i) disk.sector[i] = static_cast<std::uint8_t>(i * 37);
  const auto original = disk.sector;
  // The verify and the read succeed, then all four writes fail with status 3.
  disk.script = {0, 0, 3, 3, 3, 3};
  char message[kDriveMessageSize];
  EXPECT_EQ(check_drive(0, 1, message, disk), 0);
  EXPECT_STREQ(message, "Diskette is write protected.");

  int writes = 0;
  const std::uint8_t* read_buffer = nullptr;
  for (const DiskCall& call : disk.calls) {
    if (call.service == R) read_buffer = call.buffer;
    if (call.service != W) continue;
    ++writes;
    EXPECT_EQ(call.buffer, read_buffer);
    // Each write hands back the read's own buffer, and its bytes are the ones that were read.
    EXPECT_EQ(call.written, original);
  }
  EXPECT_EQ(writes, 4);
  EXPECT_EQ(disk.sector, original);
}

// A failure from either the call or the status query wins. A good status does not clear a failed
// call, and a bad status turns a successful call into a failure.
TEST(CheckDrive, VerdictComesFromTheStatusService) {
  char message[kDriveMessageSize];
  {
    FakeDisk disk;  // the verify succeeds, yet the drive reports a time-out
    disk.status_script = {0x80};
    EXPECT_EQ(check_drive(0, 0, message, disk), 0);
    EXPECT_STREQ(message, "No diskette in drive.");
  }
  {
    FakeDisk disk;  // four failed verifies, yet the drive reports success: not believed
    disk.script = {2, 2, 2, 2};
    disk.status_script = {0};
    EXPECT_EQ(check_drive(0, 0, message, disk), 0);
    EXPECT_STREQ(message, "Unformatted diskette in drive.");
  }
  {
    // A BIOS that keeps no status of a failed write: a write-protected diskette still fails.
    FakeDisk disk;
    disk.script = {0, 0, 3, 3, 3, 3};
    disk.status_script = {0, 0};
    EXPECT_EQ(check_drive(0, 1, message, disk), 0);
    EXPECT_STREQ(message, "Diskette is write protected.");
  }
  {
    FakeDisk disk;  // the write succeeds, yet the drive reports write protection
    disk.status_script = {0, 3};
    EXPECT_EQ(check_drive(1, 1, message, disk), 0);
    EXPECT_STREQ(message, "Diskette is write protected.");
    EXPECT_EQ(disk.services(), (std::vector<std::uint8_t>{V, S, R, W, S}));
  }
}

TEST(CheckDrive, EachPhaseStartsFromTheKeptRequest) {
  FakeDisk disk;
  // The fake disk changes the request on each status query; the phase after it must rebuild the
  // request, which expect_test_sector checks over every call.
  disk.clobber_on_status = true;  // the request comes back changed from the read test's verdict
  char message[kDriveMessageSize];
  EXPECT_EQ(check_drive(1, 1, message, disk), 1);
  EXPECT_STREQ(message, "No error.");
  ASSERT_EQ(disk.services(), (std::vector<std::uint8_t>{V, S, R, W, S}));
  expect_test_sector(disk, 1, "clobbering service");
}

}  // namespace
}  // namespace mivlo
