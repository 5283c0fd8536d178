// Runs that fail before anything is written: an unreadable or malformed old file, a diskette
// drive without a diskette, a target that cannot be written. Each prints its one message and
// leaves the directory exactly as it was: the existing target keeps its bytes and its inode,
// and no temporary file stays behind.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace mivlo::e2e {
namespace {

using test::V1Fixture;

struct FailedRun {
  std::string name;
  // Runs after old.res (a valid version-1 file) and new.res (an existing target) are made.
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  std::string out;
  // A diskette device whose presence would make the drive test real.
  std::string absent_device;
};

void PrintTo(const FailedRun& run, std::ostream* os) {
  *os << run.name;
}

const std::vector<std::string> kDefaultArgs = {"old.res", "new.res"};
constexpr char kBadOldPath[] = "Old File: Invalid Filename and/or Pathname.";
constexpr char kNotV1[] = "Old File is not an ZLW 1.x file.";
constexpr char kBadNewPath[] = "New File: Invalid Pathname.";

std::function<void(const TempDir&)> old_file(const V1Fixture& fixture) {
  return [fixture](const TempDir& dir) { fixture.write(dir / "old.res"); };
}

std::vector<FailedRun> failed_runs() {
  std::vector<FailedRun> runs = {
      {"MissingOldFile", nullptr, {"missing.res", "new.res"}, kBadOldPath, ""},
      {"DirectoryAsOldFile",
       [](const TempDir& dir) { std::filesystem::create_directory(dir / "olddir"); },
       {"olddir", "new.res"},
       kBadOldPath,
       ""},
      {"EmptyOldFile", old_file(V1Fixture().cut(0)), kDefaultArgs, "Error reading header record.",
       ""},
      {"ShortHeader", old_file(V1Fixture().cut(108)), kDefaultArgs, "Error reading header record.",
       ""},
      {"VersionTwoFileAsInput",
       [](const TempDir& dir) {
         one_record_per_section().write(dir / "v1.res");
         ASSERT_EQ(run_mivlo({"v1.res", "v2.res"}, RunOptions().in(dir.path())).status, 0);
       },
       {"v2.res", "new.res"},
       kNotV1,
       ""},
      {"WrongMarker", old_file(V1Fixture().file_byte(6, 0x1B)), kDefaultArgs, kNotV1, ""},
      {"LowerCaseSignature", old_file(V1Fixture().header_bytes(0, "resum")), kDefaultArgs, kNotV1,
       ""},
      {"ShortGeneralRecord", old_file(V1Fixture().cut(294)), kDefaultArgs,
       "Error reading general record.", ""},
      {"DisketteOldFile",
       // A valid file of that name here: only the drive test can make the run fail.
       [](const TempDir& dir) { one_record_per_section().write(dir / "A:OLD.RES"); },
       {"A:OLD.RES", "new.res"},
       "Old File: No diskette in drive.",
       "/dev/fd0"},
      {"DisketteNewFile",
       [](const TempDir& dir) { write_bytes(dir / "B:NEW.RES", test::to_bytes("previous")); },
       {"old.res", "B:NEW.RES"},
       "New File No diskette in drive.",
       "/dev/fd1"},
      {"DirectoryAsTarget",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir / "newdir");
         write_bytes(dir / "newdir/inside.res", test::to_bytes("inside"));
       },
       {"old.res", "newdir"},
       kBadNewPath,
       ""},
      {"DirectoryWithSlashAsTarget",
       [](const TempDir& dir) { std::filesystem::create_directory(dir / "newdir"); },
       {"old.res", "newdir/"},
       kBadNewPath,
       ""},
      {"MissingDirectoryInTarget", nullptr, {"old.res", "nodir/new.res"}, kBadNewPath, ""},
      // Refused for root too: a file without any write bit is read-only.
      {"ReadOnlyTarget",
       [](const TempDir& dir) { ASSERT_EQ(::chmod((dir / "new.res").c_str(), 0444), 0); },
       kDefaultArgs, kBadNewPath, ""},
      {"FifoWithoutWriteBit",
       [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0444), 0); },
       {"old.res", "fifo"},
       kBadNewPath,
       ""},
      {"LinkLoopAsTarget",
       [](const TempDir& dir) {
         std::filesystem::create_symlink("loop2.res", dir / "loop1.res");
         std::filesystem::create_symlink("loop1.res", dir / "loop2.res");
       },
       {"old.res", "loop1.res"},
       kBadNewPath,
       ""},
  };

  // Every section record cut one byte short.
  const struct {
    Section section;
    const char* name;
    const char* message;
  } short_records[] = {
      {Section::objective, "ShortObjectiveRecord", "Error reading objective record."},
      {Section::high_school, "ShortHighSchoolRecord", "Error reading High School record."},
      {Section::college, "ShortCollegeRecord", "Error reading college record."},
      {Section::military, "ShortMilitaryRecord", "Error reading military record."},
      {Section::employer, "ShortEmployerRecord", "Error reading employer record."},
      {Section::reference, "ShortReferenceRecord", "Error reading reference record."},
  };
  for (const auto& s : short_records) {
    V1Fixture fixture = one_record_per_section();
    fixture.cut(fixture.record_offset(s.section, 0) + test::v1_record_size(s.section) - 1);
    runs.push_back({s.name, old_file(fixture), kDefaultArgs, s.message, ""});
  }
  return runs;
}

class FailedRunTest : public InTempDir<::testing::TestWithParam<FailedRun>> {};

TEST_P(FailedRunTest, PrintsMessageAndChangesNothingOnDisk) {
  const FailedRun& param = GetParam();
  if (!param.absent_device.empty() && ::access(param.absent_device.c_str(), F_OK) == 0) {
    GTEST_SKIP() << param.absent_device << " exists, so the drive would really be tested";
  }
  one_record_per_section().write(at("old.res"));
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  if (param.setup) param.setup(dir_);
  if (HasFatalFailure()) return;
  const auto before = snapshot(dir_.path());

  const RunResult result = run(param.args);

  EXPECT_EQ(result.out, param.out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(snapshot(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedRunTest, ::testing::ValuesIn(failed_runs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mivlo::e2e
