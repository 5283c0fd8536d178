// The writer on real files: what replaces the target, and what a failed drive test leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "files/reader.h"
#include "files/writer.h"
#include "host.h"
#include "records/convert.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/faulty_files.h"
#include "support/temp_dir.h"

namespace mivlo {
namespace {

using test::V1Fixture;

class WriterOnDisk : public ::testing::Test {
 protected:
  void SetUp() override { disk_.current = 2; }

  test::TempDir dir_;
  const std::string target_ = dir_ / "new.res";
  test::FakeDisk disk_;
  SystemFiles system_files_;
  test::FaultyFiles faulty_files_{system_files_};
};

TEST_F(WriterOnDisk, SuccessReplacesTheTargetWithTheNewBytes) {
  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  test::write_bytes(target_, test::to_bytes("old"));
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  faulty_files_.halve = true;  // partial writes are continued to the whole record
  ASSERT_EQ(write_v2_file(target_.c_str(), disk_, faulty_files_, *rs, FileIdentity{}).failure,
            Failure::none);
  EXPECT_EQ(test::read_file(target_), test::v2_bytes(*rs));
  EXPECT_GT(faulty_files_.calls(test::FaultyFiles::Call::write), 2 * 56);
  struct stat st;
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
  EXPECT_EQ(dir_.entries(), std::set<std::string>{"new.res"});
}

TEST_F(WriterOnDisk, FailedDriveTestOpensNothing) {
  disk_.script = {0x80, 0x80, 0x80, 0x80};
  auto rs = test::converted_set(V1Fixture());
  const std::string path = "B:" + target_;
  const Outcome outcome = write_v2_file(path.c_str(), disk_, system_files_, *rs, FileIdentity{});
  EXPECT_EQ(outcome.failure, Failure::new_drive);
  EXPECT_STREQ(outcome.drive_message, "No diskette in drive.");
  EXPECT_TRUE(dir_.entries().empty());
}

// A descriptor the program already holds is written where it stands, so it must not be the
// version-1 file that was read: a failing write would leave a fragment of the only copy.
TEST_F(WriterOnDisk, InheritedDescriptorOfTheOldFileIsRefused) {
  const std::string old_path = dir_ / "old.res";
  V1Fixture::all_slots_filled().write(old_path);
  const test::Bytes before = test::read_file(old_path);
  const int fd = ::open(old_path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);

  auto rs = std::make_unique<RecordSet>();
  init_record_set(*rs);
  FileIdentity source;
  ASSERT_EQ(read_v1_file(old_path.c_str(), disk_, system_files_, *rs, source).failure,
            Failure::none);
  convert_to_v2(*rs);
  const std::string target = "/dev/fd/" + std::to_string(fd);
  EXPECT_EQ(write_v2_file(target.c_str(), disk_, system_files_, *rs, source).failure,
            Failure::new_open);
  ::close(fd);
  EXPECT_EQ(test::read_file(old_path), before);
}

// A block device (a loop device over an image here) is written where it stands and synced
// before success is reported: a failing sync is the failure of the last record written.
TEST_F(WriterOnDisk, BlockDeviceIsSyncedBeforeSuccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  const std::string image = dir_ / "disk.img";
  test::write_bytes(image, test::Bytes(64 * 1024, 0xF6));
  const std::string attach = "losetup --find --show '" + image + "' 2>/dev/null";
  FILE* out = ::popen(attach.c_str(), "r");
  char device[64] = {};
  const bool attached = out != nullptr && std::fgets(device, sizeof device, out) != nullptr;
  if (out != nullptr) ::pclose(out);
  if (!attached) GTEST_SKIP() << "no loop device to attach " << image << " to";
  device[std::strcspn(device, "\n")] = '\0';
  struct stat st;
  ASSERT_EQ(::stat(device, &st), 0);
  ASSERT_TRUE(S_ISBLK(st.st_mode)) << device;

  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  faulty_files_.fail(test::FaultyFiles::Call::sync);
  const Failure failed = write_v2_file(device, disk_, faulty_files_, *rs, FileIdentity{}).failure;
  faulty_files_.reset();
  const Failure written = write_v2_file(device, disk_, faulty_files_, *rs, FileIdentity{}).failure;
  const std::string detach = std::string("losetup -d ") + device;
  EXPECT_EQ(std::system(detach.c_str()), 0);

  EXPECT_EQ(failed, Failure::write_reference);
  EXPECT_EQ(written, Failure::none);
  const test::Bytes v2 = test::v2_bytes(*rs);
  const test::Bytes disk = test::read_file(image);
  EXPECT_EQ(test::Bytes(disk.begin(), disk.begin() + static_cast<std::ptrdiff_t>(v2.size())), v2);
  EXPECT_EQ(disk[v2.size()], 0xF6) << "nothing past the file is touched";
  EXPECT_EQ(dir_.entries(), std::set<std::string>{"disk.img"});
}

}  // namespace
}  // namespace mivlo
