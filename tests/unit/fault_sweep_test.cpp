// A conversion failed at every point where it can fail: each gives its message and status 1,
// and leaves the existing new file (or the old file itself, when both names are one) exactly
// as it was, with no stray file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "main/run.h"
#include "support/fake_disk.h"
#include "support/faulty_files.h"
#include "support/string_console.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::StringConsole;

using test::Bytes;
using test::V1Fixture;

struct FaultPoint {
  std::string name;
  test::Injected inject;
  std::string message;
};

// The two opens, every record write of the largest file, then the steps that put it in place.
std::vector<FaultPoint> fault_points() {
  const char* const kSection[] = {"objective", "High School", "college",
                                  "military",  "employer",    "reference"};
  std::vector<FaultPoint> points = {
      {"open old", {.fail_open_old = true}, "Old File: Invalid Filename and/or Pathname."},
      {"open target", {.fail_open_target = true}, "New File: Invalid Pathname."},
  };
  // 2 + 6 × 9 = 56 writes: the header, the general record, then nine records per section. Call 20
  // gives (20 − 2) / 9 = 2, which is "college".
  for (int call = 0; call < 2 + 6 * 9; ++call) {
    test::Injected inject;
    inject.fail_write_at = call;
    const std::string record = call == 0   ? "header"
                               : call == 1 ? "general"
                                           : kSection[(call - 2) / 9];
    points.push_back(
        {"write " + std::to_string(call), inject, "Error writing " + record + " record."});
  }
  // Making the file durable fails: the last record written is named.
  points.push_back({"fsync", {.fail_fsync = true}, "Error writing reference record."});
  points.push_back({"close", {.fail_close = true}, "Error writing reference record."});
  points.push_back({"rename", {.fail_rename = true}, "New File: Invalid Pathname."});
  return points;
}

// Equal states mean the same contents, the same inode (the file was not replaced) and the same
// mode.
struct FileState {
  Bytes bytes;
  ino_t inode;
  mode_t mode;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {test::read_file(path), st.st_ino, st.st_mode};
}

class FaultSweep : public ::testing::Test {
 protected:
  // These paths have no drive designator, so any drive lookup gets 2 (C:).
  void SetUp() override { disk_.current = 2; }

  // Each run gets a new RecordSet and a cleared console, so every message is compared on its own.
  int convert(const std::string& old_path, const std::string& new_path, Files& files) {
    const char* argv[] = {"mivlo", old_path.c_str(), new_path.c_str()};
    auto rs = std::make_unique<RecordSet>();
    console_.out.clear();
    System system{console_, disk_, files};
    return run(3, argv, system, *rs);
  }

  test::TempDir dir_;
  test::FakeDisk disk_;
  StringConsole console_;
  SystemFiles system_files_;
  test::FaultyFiles faulty_files_{system_files_};
};

TEST_F(FaultSweep, EveryWriteFailureLeavesTheExistingTarget) {
  const std::string old_path = dir_ / "old.res";
  const std::string new_path = dir_ / "new.res";
  V1Fixture::all_slots_filled().write(old_path);
  test::write_bytes(new_path, test::to_bytes("an earlier version-2 file"));
  // An unusual mode, so that a new file put in place with another mode would fail the comparison.
  ASSERT_EQ(::chmod(new_path.c_str(), 0604), 0);
  const FileState before = state_of(new_path);

  for (const FaultPoint& point : fault_points()) {
    // FaultyFiles reads g_inject, and this assignment also resets its write counter for each
    // point.
    test::g_inject = point.inject;
    EXPECT_EQ(convert(old_path, new_path, faulty_files_), 1) << point.name;
    EXPECT_EQ(console_.out, point.message) << point.name;
    EXPECT_TRUE(state_of(new_path) == before) << point.name;
    // No temporary file may remain after a failure.
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"old.res", "new.res"})) << point.name;
  }
  // The sweep reached past the last record: with no failure injected, the file is replaced.
  test::g_inject = {};
  EXPECT_EQ(convert(old_path, new_path, faulty_files_), 0);
  EXPECT_EQ(test::read_file(new_path).size(), kV2MaxSize);
  // With no failure, 56 write calls happen, so the sweep above hit every one of them.
  EXPECT_EQ(test::g_inject.write_calls, 2 + 6 * 9);
}

TEST_F(FaultSweep, EveryWriteFailureLeavesTheOldFileWhenBothNamesAreOne) {
  const std::string path = dir_ / "resume.res";
  V1Fixture::all_slots_filled().write(path);
  const FileState before = state_of(path);

  for (const FaultPoint& point : fault_points()) {
    test::g_inject = point.inject;
    EXPECT_EQ(convert(path, path, faulty_files_), 1) << point.name;
    EXPECT_EQ(console_.out, point.message) << point.name;
    EXPECT_TRUE(state_of(path) == before) << point.name;
    EXPECT_EQ(dir_.entries(), std::set<std::string>{"resume.res"}) << point.name;
  }
  test::g_inject = {};
  EXPECT_EQ(convert(path, path, faulty_files_), 0);
  EXPECT_EQ(test::read_file(path).size(), kV2MaxSize);
}

// The old file ends at every record boundary and inside every kind of record.
TEST_F(FaultSweep, EveryShortOldFileIsRefusedBeforeTheTargetIsTouched) {
  const V1Fixture full = V1Fixture::all_slots_filled();
  const std::string old_path = dir_ / "old.res";
  const std::string new_path = dir_ / "new.res";
  test::write_bytes(new_path, test::to_bytes("an earlier version-2 file"));
  const FileState before = state_of(new_path);

  struct Cut {
    std::size_t at;
    std::string message;
  };
  // A cut at 108 leaves the header one byte short; at 109 the header is whole and the general
  // record is missing.
  std::vector<Cut> cuts = {{0, "Error reading header record."},
                           {54, "Error reading header record."},
                           {108, "Error reading header record."},
                           {109, "Error reading general record."},
                           {200, "Error reading general record."}};
  const char* const kSection[] = {"objective", "High School", "college",
                                  "military",  "employer",    "reference"};
  for (Section section : kFileOrder) {
    const std::string message =
        std::string("Error reading ") + kSection[static_cast<int>(section)] + " record.";
    for (int n = 0; n < 9; ++n) {
      const std::size_t start = full.record_offset(section, n);
      // Record n is then missing entirely, and the message names its section.
      cuts.push_back({start, message});  // ends at the boundary before the record
      cuts.push_back({start + test::v1_record_size(section) / 2, message});
    }
  }

  for (const Cut& cut : cuts) {
    // The copy keeps full uncut for the cuts that follow.
    V1Fixture(full).cut(cut.at).write(old_path);
    // No injection: the short file itself has to make the read fail.
    EXPECT_EQ(convert(old_path, new_path, system_files_), 1) << cut.at;
    EXPECT_EQ(console_.out, cut.message) << cut.at;
    EXPECT_TRUE(state_of(new_path) == before) << cut.at;
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"old.res", "new.res"})) << cut.at;
  }
}

}  // namespace
}  // namespace mivlo
