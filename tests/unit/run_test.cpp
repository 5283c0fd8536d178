// The driver in-process: which command lines print what, and the messages of failing steps.
#include "main/run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/failure.h"
#include "host.h"
#include "support/fake_disk.h"
#include "support/string_console.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::StringConsole;

struct Result {
  int status;
  std::string out;
};

Result run_with(std::vector<const char*> args, test::FakeDisk& disk) {
  args.insert(args.begin(), "mivlo");
  auto rs = std::make_unique<RecordSet>();
  StringConsole console;
  static SystemFiles files;  // large on some systems: never on the stack
  System system{console, disk, files};
  const int status = run(static_cast<int>(args.size()), args.data(), system, *rs);
  return {status, console.out};
}

const char kHelp[] =
    "Mivlo oldres newres\r\n  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.";
const char kUsage[] = "Usage:  Mivlo oldres newres";

TEST(Run, CommandLinesThatConvertNothing) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  } cases[] = {
      {{}, kUsage},
      {{"/?"}, kHelp},
      {{"/h"}, kUsage},
      {{"-?"}, kUsage},
      {{"/? "}, kUsage},
      {{" /?"}, kUsage},
      {{"/?x"}, kUsage},
      {{"//?"}, kUsage},
      {{"?"}, kUsage},
      {{"/?", "/?", "/?"}, kUsage},
      {{"a", "b", "c"}, kUsage},
  };
  for (const Case& c : cases) {
    test::FakeDisk disk;
    const Result r = run_with(c.args, disk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_TRUE(disk.calls.empty()) << "no drive is tested";
  }
}

TEST(Run, HelpMarkAsFirstOfTwoArgumentsIsAPath) {
  test::FakeDisk disk;
  disk.current = 2;
  const Result r = run_with({"/?", "/nonexistent/dir/new.res"}, disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Old File: Invalid Filename and/or Pathname.");
}

TEST(Run, DriveTestFailuresNameTheFile) {
  struct Case {
    const char* old_path;
    const char* new_path;
    std::deque<std::uint8_t> statuses;
    const char* expected;
  } cases[] = {
      {"A:OLD.RES", "x", {0x80, 0x80, 0x80, 0x80}, "Old File: No diskette in drive."},
      {"b:OLD.RES", "x", {1, 1, 1, 1}, "Old File: Other error (1: 1)."},
      {"1:X", "x", {0xAA, 0xAA, 0xAA, 0xAA}, "Old File: Drive not ready."},
  };
  for (const Case& c : cases) {
    test::FakeDisk disk;
    disk.current = 2;
    disk.script = c.statuses;
    const Result r = run_with({c.old_path, c.new_path}, disk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST(Run, ConvertsAndReportsTheWritersDriveTest) {
  test::TempDir dir;
  const std::string old_path = dir / "old.res";
  test::V1Fixture().record(Section::employer, 1, "ACME").write(old_path);

  test::FakeDisk disk;
  disk.current = 2;
  const std::string new_path = dir / "new.res";
  Result r = run_with({old_path.c_str(), new_path.c_str()}, disk);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test::read_file(new_path).size(), 468u + 592);

  // Read test passes, the write test's write fails four times: write protected.
  test::FakeDisk protected_disk;
  protected_disk.current = 2;
  protected_disk.script = {0, 0, 3, 3, 3, 3};
  const std::string on_b = "B:" + new_path;
  r = run_with({old_path.c_str(), on_b.c_str()}, protected_disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "New File Diskette is write protected.");
}

TEST(FormatFailure, DriveTextWithoutNulStaysInsideTheMessage) {
  Outcome outcome;
  outcome.failure = Failure::old_drive;
  std::memset(outcome.drive_message, 'x', sizeof outcome.drive_message);
  char message[kMessageCapacity];
  EXPECT_EQ(format_failure(outcome, message), 10u + kDriveMessageSize);
  EXPECT_EQ(std::string(message), "Old File: " + std::string(kDriveMessageSize, 'x'));
}

}  // namespace
}  // namespace mivlo
