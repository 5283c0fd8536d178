// A write that fails part-way through the version-2 file, made to happen by a file-size limit
// that falls one byte into a record: the run reports that record, and the target (an existing
// file, or the version-1 file itself when both arguments name it) stays exactly as it was.
#include <ostream>
#include <string>

#include "e2e/child_process.h"

namespace mivlo::e2e {
namespace {

constexpr const char* kNoFileSizeLimitUnderWine =
    "the file-size limit is a POSIX resource limit: under Wine it stops Wine itself";

struct WriteFailure {
  const char* name;
  std::size_t record_offset;  // in the version-2 form of one_record_per_section()
  const char* out;
};

void PrintTo(const WriteFailure& w, std::ostream* os) {
  *os << w.name;
}

const WriteFailure kWriteFailures[] = {
    {"Header", 0, "Error writing header record."},
    {"General", 120, "Error writing general record."},
    {"Objective", 468, "Error writing objective record."},
    {"HighSchool", 468 + 210, "Error writing High School record."},
    {"College", 678 + 86, "Error writing college record."},
    {"Military", 764 + 161, "Error writing military record."},
    {"Employer", 925 + 127, "Error writing employer record."},
    {"Reference", 1052 + 592, "Error writing reference record."},
};

class WriteFailureTest : public InTempDir<::testing::TestWithParam<WriteFailure>> {
 protected:
  void SetUp() override {
    if (windows_build_under_test()) GTEST_SKIP() << kNoFileSizeLimitUnderWine;
    one_record_per_section().write(at("old.res"));
  }

  void expect_failure_leaves_directory(const std::string& target) {
    const auto before = snapshot(dir_.path());

    const RunResult result =
        run({"old.res", target}, RunOptions().limit_file_size(GetParam().record_offset + 1));

    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
};

TEST_P(WriteFailureTest, ExistingTargetStaysAsItWas) {
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  expect_failure_leaves_directory("new.res");
}

TEST_P(WriteFailureTest, VersionOneFileAsTargetStaysAsItWas) {
  expect_failure_leaves_directory("old.res");
}

TEST_P(WriteFailureTest, MissingTargetIsNotCreated) {
  expect_failure_leaves_directory("new.res");
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit that the table relies on lets the whole file through when it is large enough.
class WriteLimitTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (windows_build_under_test()) GTEST_SKIP() << kNoFileSizeLimitUnderWine;
  }
};

TEST_F(WriteLimitTest, FileOfExactlyTheLimitIsWritten) {
  one_record_per_section().write(at("old.res"));

  const RunResult result = run({"old.res", "new.res"}, RunOptions().limit_file_size(1934));

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(at("new.res")).size(), 1934u);
}

}  // namespace
}  // namespace mivlo::e2e
