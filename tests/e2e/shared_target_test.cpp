// A target that other people share stays theirs: the replacement keeps its owner, group, mode,
// access ACL and user attributes, or the file is written in place; a link planted in a sticky
// directory is not followed; the only copy is never truncated; two runs never mix.
#include <errno.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/users.h"

namespace mivlo::e2e {
namespace {

namespace fs = std::filesystem;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

// An access ACL: owner rw, user kAclUser rw, owning group none, mask rw, others none.
std::string named_user_acl() {
  return acl_attribute({{0x01, 6, kAclNoId},
                        {0x02, 6, kAclUser},
                        {0x04, 0, kAclNoId},
                        {0x10, 6, kAclNoId},
                        {0x20, 0, kAclNoId}});
}

class SharedTargetTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (windows_build_under_test()) GTEST_SKIP() << "POSIX owners, links and attributes";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
    // Everyone may search the test directory and read the inputs.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    one_record_per_section().write(at("old.res"));
    test::V1Fixture::all_slots_filled().write(at("big.res"));
    for (const char* name : {"old.res", "big.res"}) ASSERT_EQ(::chmod(at(name).c_str(), 0644), 0);
    expected_ = converted("old.res");
    expected_big_ = converted("big.res");
    ASSERT_EQ(expected_.size(), 1934u);
    ASSERT_EQ(expected_big_.size(), 13662u);
  }

  Bytes converted(const std::string& old_name) {
    EXPECT_EQ(run({old_name, "scratch.res"}).status, 0);
    Bytes bytes = read_bytes(at("scratch.res"));
    fs::remove(at("scratch.res"));
    return bytes;
  }

  // Runs as another user; a child that could not become that user skips the test.
  RunResult run_as(const std::vector<std::string>& args, RunOptions options) {
    RunResult result = run(args, options);
    if (result.status == kChildSetupFailed || result.status == kExecFailed) {
      ADD_FAILURE() << "could not run the program as user " << *options.user;
    }
    return result;
  }

  // A directory that only root may write, holding `name` owned by `user` with `bytes`.
  void locked_file(const std::string& name, uid_t user, const Bytes& bytes) {
    const std::string dir = fs::path(at(name)).parent_path();
    fs::create_directories(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    write_bytes(at(name), bytes);
    ASSERT_EQ(::chown(at(name).c_str(), user, user), 0);
  }

  Bytes expected_;
  Bytes expected_big_;
};

// Who may use the file before is who may use it after. Where the runner cannot give the new
// file its owner or group, the file is written in place (same inode).
struct OwnershipCase {
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool replaced;  // a new inode, or written in place
};

class OwnershipTest : public SharedTargetTest,
                      public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OwnershipTest, OwnerGroupAndModeStay) {
  const OwnershipCase c = GetParam();
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);  // the runner may make a temporary file
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  ASSERT_EQ(::chown(at("new.res").c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(at("new.res").c_str(), c.mode), 0);
  const ino_t inode = stat_of(at("new.res")).st_ino;

  const RunResult result =
      run_as({"old.res", "new.res"}, RunOptions().as_user(kRunner, kRunner, {kShared}));

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  const struct stat st = stat_of(at("new.res"));
  EXPECT_EQ(st.st_uid, c.owner);
  EXPECT_EQ(st.st_gid, c.group);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(st.st_ino != inode, c.replaced);
  EXPECT_EQ(read_bytes(at("new.res")), expected_);
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"big.res", "new.res", "old.res"}));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, OwnershipTest,
    ::testing::Values(
        // Another user's file in a group the runner belongs to: taking it over would lock its
        // owner out and open it to the runner's own group.
        OwnershipCase{"OtherUsersGroupWritableFile", kOwner, kShared, 0660, false},
        // The runner's own file in a supplementary group of the runner: that group is kept.
        OwnershipCase{"OwnFileInSupplementaryGroup", kRunner, kShared, 0640, true},
        // Set-ID bits that writing the content clears are put back.
        OwnershipCase{"OwnSetIdFile", kRunner, kShared, 06770, true},
        // The runner's own file in a group the runner does not belong to.
        OwnershipCase{"OwnFileInForeignGroup", kRunner, kForeign, 0660, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedTargetTest, AccessAclAndUserAttributesStay) {
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  const std::string acl = named_user_acl();
  if (::setxattr(at("new.res").c_str(), "user.comment", "only copy", 9, 0) != 0 ||
      ::setxattr(at("new.res").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
          0) {
    GTEST_SKIP() << "the file system of " << dir_.path()
                 << " takes no ACL or user attribute: " << std::strerror(errno);
  }
  const mode_t mode = stat_of(at("new.res")).st_mode & 07777;
  ASSERT_EQ(mode, 0660u);  // the group bits are the ACL's mask
  const ino_t inode = stat_of(at("new.res")).st_ino;

  const RunResult result = run({"old.res", "new.res"});

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(stat_of(at("new.res")).st_ino, inode);
  EXPECT_EQ(read_bytes(at("new.res")), expected_);
  EXPECT_EQ(attribute(at("new.res"), "system.posix_acl_access"), acl);
  EXPECT_EQ(attribute(at("new.res"), "user.comment"), "only copy");
  EXPECT_EQ(stat_of(at("new.res")).st_mode & 07777, mode);
}

// An attribute the runner may not read cannot be carried over: refused, not silently lost.
TEST_F(SharedTargetTest, AttributeThatCannotBeCopiedIsARefusal) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  if (::setxattr(at("new.res").c_str(), "user.comment", "only copy", 9, 0) != 0) {
    GTEST_SKIP() << "no user attributes on the file system of " << dir_.path();
  }
  ASSERT_EQ(::chown(at("new.res").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(at("new.res").c_str(), 0200), 0);  // writable, not readable
  const auto before = snapshot(dir_.path());

  const RunResult result = run_as({"old.res", "new.res"}, RunOptions().as_user(kNobody));

  EXPECT_EQ(result.out, "New File: Invalid Pathname.");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(snapshot(dir_.path()), before);
  EXPECT_EQ(attribute(at("new.res"), "user.comment"), "only copy");
}

// The kernel's protected-symlinks rule, kept by the program whatever the system's setting and
// also for root: in a sticky, world-writable directory a link is followed only when it belongs
// to the runner or to the directory's owner.
struct LinkCase {
  const char* name;
  uid_t link_owner;
  uid_t dir_owner;
  const char* target;  // the path given to the program, under "sticky/"
  bool followed;
};

class PlantedLinkTest : public SharedTargetTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PlantedLinkTest, FollowedOnlyWhereTheKernelRuleWould) {
  const LinkCase c = GetParam();
  fs::create_directory(at("sticky"));
  fs::create_directory(at("private"));
  ASSERT_EQ(::chmod(at("sticky").c_str(), 01777), 0);
  ASSERT_EQ(::chown(at("sticky").c_str(), c.dir_owner, c.dir_owner), 0);
  write_bytes(at("private/secret.res"), test::to_bytes("root's own file"));
  ASSERT_EQ(::chmod(at("private/secret.res").c_str(), 0600), 0);
  fs::create_symlink("../private/secret.res", at("sticky/file-link"));
  fs::create_symlink("../private", at("sticky/dir-link"));
  for (const char* link : {"sticky/file-link", "sticky/dir-link"}) {
    ASSERT_EQ(::lchown(at(link).c_str(), c.link_owner, c.link_owner), 0);
  }
  const auto before = snapshot(dir_.path());

  const RunResult result = run({"old.res", std::string("sticky/") + c.target});  // as root

  if (c.followed) {
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(at("private/secret.res")), expected_);
  } else {
    EXPECT_EQ(result.out, "New File: Invalid Pathname.");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(LinkCase{"OtherUsersLinkToFile", kNobody, 0, "file-link", false},
                      LinkCase{"OtherUsersLinkToDirectory", kNobody, 0, "dir-link/secret.res",
                               false},
                      LinkCase{"OwnLink", 0, 0, "file-link", true},
                      LinkCase{"LinkOfTheDirectorysOwner", kNobody, kNobody, "file-link", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's protected-regular rule, kept the same way: another user's file in a sticky,
// world-writable directory may have been put there to receive the data, so it is not written,
// neither replaced (root would give it back to its owner) nor in place.
TEST_F(SharedTargetTest, OtherUsersFileInStickyDirectoryIsNotWritten) {
  fs::create_directory(at("sticky"));
  ASSERT_EQ(::chmod(at("sticky").c_str(), 01777), 0);
  write_bytes(at("sticky/new.res"), test::to_bytes("planted"));
  ASSERT_EQ(::chown(at("sticky/new.res").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(at("sticky/new.res").c_str(), 0666), 0);
  const auto before = snapshot(dir_.path());

  for (const RunOptions& options : {RunOptions(), RunOptions().as_user(kRunner)}) {
    const RunResult result = options.user ? run_as({"old.res", "sticky/new.res"}, options)
                                          : run({"old.res", "sticky/new.res"}, options);
    EXPECT_EQ(result.out, "New File: Invalid Pathname.");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
}

// Writing in place is the fallback for a directory the runner may not write; it never
// truncates the version-1 file itself, through whichever name, so a failing write cannot leave
// a fragment of the only copy.
TEST_F(SharedTargetTest, OnlyCopyIsNeverWrittenInPlace) {
  const Bytes old_bytes = test::V1Fixture::all_slots_filled().bytes();
  locked_file("locked/a.res", kNobody, old_bytes);
  ASSERT_EQ(::link(at("locked/a.res").c_str(), at("locked/b.res").c_str()), 0);
  const auto before = snapshot(dir_.path());

  for (const char* target : {"locked/a.res", "locked/b.res"}) {
    // The version-2 file is larger than this limit: a write in place would be cut short.
    const RunResult result =
        run_as({"locked/a.res", target}, RunOptions().as_user(kNobody).limit_file_size(4096));
    EXPECT_EQ(result.out, "New File: Invalid Pathname.") << target;
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_EQ(snapshot(dir_.path()), before) << target;
  }
}

// Runs at once into one target written in place take turns: the target ends as one run's
// whole output, never one run's header with another's records.
TEST_F(SharedTargetTest, InPlaceRunsNeverMix) {
  locked_file("locked/new.res", kNobody, test::to_bytes("previous content"));
  constexpr int kRounds = 30;
  constexpr int kRuns = 10;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.emplace_back([&, i] {
        results[i] = run({i % 2 == 0 ? "old.res" : "big.res", "locked/new.res"},
                         RunOptions().as_user(kNobody));
      });
    }
    for (std::thread& t : runs) t.join();
    for (const RunResult& r : results) ASSERT_EQ(r.status, 0) << r.out;
    const Bytes bytes = read_bytes(at("locked/new.res"));
    ASSERT_TRUE(bytes == expected_ || bytes == expected_big_)
        << "round " << round << ": " << bytes.size() << " bytes, neither output";
  }
  EXPECT_EQ(list_dir(at("locked")), std::vector<std::string>{"new.res"});
}

}  // namespace
}  // namespace mivlo::e2e
