// A file system that refuses every change of owner, group or mode, needed or not (exFAT through
// FUSE answers EPERM, fusefat ENOSYS), still has its files replaced: a new file that already has
// the old file's owner, group and mode is asked no change. Where a change is needed and refused,
// the rules stand as before: an owner or group that cannot be given makes the run write in
// place, a mode that cannot be given refuses it.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host.h"
#include "main/run.h"
#include "support/fake_disk.h"
#include "support/string_stream.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;

// What the stand-ins answer, and how often they were called.
int g_error = 0;
int g_owner_calls = 0;
int g_mode_calls = 0;

int refuse_owner(int, uid_t, gid_t) {
  ++g_owner_calls;
  errno = g_error;
  return -1;
}

int refuse_mode(int, mode_t) {
  ++g_mode_calls;
  errno = g_error;
  return -1;
}

enum class Outcome { replaced, written_in_place, refused };

struct Case {
  const char* name;
  int error;
  mode_t target_mode;  // a new temporary file has 0600
  bool other_group;    // the target's group is not the one a new file gets (root only)
  Outcome expected;
};

constexpr Case kCases[] = {
    {"NoChangeNeededEperm", EPERM, 0600, false, Outcome::replaced},
    {"NoChangeNeededEnosys", ENOSYS, 0600, false, Outcome::replaced},
    {"ModeNeededEperm", EPERM, 0644, false, Outcome::refused},
    {"ModeNeededEnosys", ENOSYS, 0644, false, Outcome::refused},
    {"GroupNeededEperm", EPERM, 0600, true, Outcome::written_in_place},
    {"GroupNeededEnosys", ENOSYS, 0600, true, Outcome::refused},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class RefusedAttributeCalls : public ::testing::TestWithParam<Case> {};

TEST_P(RefusedAttributeCalls, OnlyANeededChangeCounts) {
  const Case& c = GetParam();
  if (c.other_group && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a file any group";
  test::TempDir dir;
  test::V1Fixture::all_slots_filled().write(dir / "old.res");
  const std::string target = dir / "new.res";
  test::write_bytes(target, test::to_bytes("an earlier version-2 file"));
  ASSERT_EQ(::chmod(target.c_str(), c.target_mode), 0);
  if (c.other_group) {
    ASSERT_EQ(::chown(target.c_str(), ::geteuid(), ::getegid() + 1), 0);
  }
  struct stat before;
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  g_error = c.error;
  g_owner_calls = g_mode_calls = 0;
  OneOfEach<PosixOldFile, PosixTarget> files(AttributeCalls{refuse_owner, refuse_mode});
  test::FakeDisk disk;
  disk.current = 2;
  test::StringStream console;
  System system{console, disk, files};
  auto rs = std::make_unique<RecordSet>();
  const std::string old_path = dir / "old.res";
  const char* args[] = {"mivlo", old_path.c_str(), target.c_str()};
  const int status = run(3, args, system, *rs);

  struct stat after;
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"}));
  switch (c.expected) {
    case Outcome::replaced:
      EXPECT_EQ(status, 0) << console.out;
      EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
      EXPECT_EQ(g_owner_calls + g_mode_calls, 0) << "a change nobody needed was asked";
      break;
    case Outcome::written_in_place:
      EXPECT_EQ(status, 0) << console.out;
      EXPECT_EQ(after.st_ino, before.st_ino) << "written where it stands";
      break;
    case Outcome::refused:
      EXPECT_EQ(status, 1);
      EXPECT_EQ(console.out, "New File: Invalid Pathname.");
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(test::read_file(target), test::to_bytes("an earlier version-2 file"));
      break;
  }
  if (c.expected != Outcome::refused) {
    EXPECT_EQ(test::read_file(target).size(), kV2MaxSize) << "the conversion completed";
  }
  EXPECT_EQ(after.st_mode & 07777, c.target_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

INSTANTIATE_TEST_SUITE_P(Calls, RefusedAttributeCalls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivlo
