// The writer on real files: what replaces the target, and what a failed drive test leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "files/writer.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/faulty_ops.h"
#include "support/temp_dir.h"

namespace mivlo {
namespace {

using test::V1Fixture;

// Each test gets a fresh temporary directory, the target path inside it and a fake disk.
class WriterOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the shared fault-injection state so one test's faults and call counts never reach the
    // next.
    test::g_inject = test::Injected{};
    disk_.current = 2;
  }

  test::TempDir dir_;
  // Declared after dir_, so it is initialised after the directory exists.
  const std::string target_ = dir_ / "new.res";
  test::FakeDisk disk_;
};

TEST_F(WriterOnDisk, SuccessReplacesTheTargetWithTheNewBytes) {
  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  test::write_bytes(target_, test::to_bytes("old"));
  // The replacement must keep this mode, checked below.
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  // Partial writes make each record take several write calls.
  test::g_inject.halve = true;  // partial writes are continued to the whole record
  ASSERT_EQ(write_v2_file(target_.c_str(), disk_, test::kFaultyOps, *rs).failure, Failure::none);
  EXPECT_EQ(test::read_file(target_), test::v2_bytes(*rs));
  EXPECT_GT(test::g_inject.write_calls, 2 * 56);
  struct stat st;
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
  // No temporary file is left beside the target.
  EXPECT_EQ(dir_.entries(), std::set<std::string>{"new.res"});
}

TEST_F(WriterOnDisk, FailedDriveTestOpensNothing) {
  // The fake disk answers every scripted request with status 0x80, so the B: drive test fails.
  disk_.script = {0x80, 0x80, 0x80, 0x80};
  auto rs = test::converted_set(V1Fixture());
  // The B: prefix sends the write to a diskette drive, so the drive test runs first.
  const std::string path = "B:" + target_;
  const Outcome outcome = write_v2_file(path.c_str(), disk_, kSystemFileOps, *rs);
  EXPECT_EQ(outcome.failure, Failure::new_drive);
  EXPECT_STREQ(outcome.drive_message, "No diskette in drive.");
  // Nothing was created, so no file was opened.
  EXPECT_TRUE(dir_.entries().empty());
}

}  // namespace
}  // namespace mivlo
