// What a successful run does to the target it replaces: links, devices, permissions, and the
// directory that does not let a temporary file be made beside the target.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

class TargetTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (windows_build_under_test()) {
      GTEST_SKIP() << "symbolic links, POSIX devices, permission bits and users: not on Windows";
    }
    one_record_per_section().write(at("old.res"));
    // The version-2 bytes every successful run here must produce.
    ASSERT_EQ(run({"old.res", "expected.res"}).status, 0);
    expected_ = read_bytes(at("expected.res"));
    ASSERT_EQ(expected_.size(), 1934u);
    fs::remove(at("expected.res"));
  }

  void expect_success(const std::vector<std::string>& args, RunOptions options = {}) {
    const RunResult result = run(args, options);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }

  Bytes expected_;
};

TEST_F(TargetTest, LinkStaysLinkAndFileItNamesIsReplaced) {
  fs::create_directory(at("data"));
  fs::create_directory(at("links"));
  write_bytes(at("data/real.res"), test::to_bytes("previous content"));
  // Relative to the directory of the link, not to the working directory.
  fs::create_symlink("../data/real.res", at("links/new.res"));

  expect_success({"old.res", "links/new.res"});

  EXPECT_TRUE(fs::is_symlink(at("links/new.res")));
  EXPECT_EQ(fs::read_symlink(at("links/new.res")), "../data/real.res");
  EXPECT_EQ(read_bytes(at("data/real.res")), expected_);
  EXPECT_EQ(list_dir(at("data")), std::vector<std::string>{"real.res"});
  EXPECT_EQ(list_dir(at("links")), std::vector<std::string>{"new.res"});
}

TEST_F(TargetTest, DanglingLinkCreatesFileItNames) {
  fs::create_symlink("made.res", at("new.res"));

  expect_success({"old.res", "new.res"}, RunOptions().with_umask(022));

  EXPECT_TRUE(fs::is_symlink(at("new.res")));
  EXPECT_EQ(read_bytes(at("made.res")), expected_);
  EXPECT_EQ(stat_of(at("made.res")).st_mode & 07777, 0644u);
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"made.res", "new.res", "old.res"}));
}

TEST_F(TargetTest, StandardOutputIsWrittenAsItStands) {
  // The descriptor the program already holds: the new file's bytes arrive on the pipe.
  const RunResult result = run({"old.res", "/dev/stdout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::to_bytes(result.out), expected_);
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"old.res"});
}

TEST_F(TargetTest, DeviceIsWrittenNotReplaced) {
  expect_success({"old.res", "/dev/null"});

  EXPECT_TRUE(S_ISCHR(stat_of("/dev/null").st_mode));
  for (const std::string& name : list_dir("/dev")) {
    EXPECT_NE(name.rfind(".null.", 0), 0u) << "stray temporary file /dev/" << name;
  }
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"old.res"});
}

TEST_F(TargetTest, NewFileGetsDefaultPermissions) {
  expect_success({"old.res", "new.res"}, RunOptions().with_umask(022));

  EXPECT_EQ(stat_of(at("new.res")).st_mode & 07777, 0644u);
  EXPECT_EQ(read_bytes(at("new.res")), expected_);
}

TEST_F(TargetTest, ReplacedFileKeepsItsPermissions) {
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  ASSERT_EQ(::chmod(at("new.res").c_str(), 0640), 0);
  // Run by root, the replacement keeps the owner and group too.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(at("new.res").c_str(), kNobody, kNobody), 0);
  }

  // A umask that would give 0600 to a file created anew.
  expect_success({"old.res", "new.res"}, RunOptions().with_umask(077));

  const struct stat st = stat_of(at("new.res"));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
  }
  EXPECT_EQ(read_bytes(at("new.res")), expected_);
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"new.res", "old.res"}));
}

TEST_F(TargetTest, HardLinkedTargetIsReplacedAndOtherNameKeepsOldContent) {
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  fs::create_hard_link(at("new.res"), at("other.res"));

  expect_success({"old.res", "new.res"});

  EXPECT_EQ(read_bytes(at("new.res")), expected_);
  EXPECT_EQ(read_bytes(at("other.res")), test::to_bytes("previous content"));
  EXPECT_NE(stat_of(at("new.res")).st_ino, stat_of(at("other.res")).st_ino);
  EXPECT_EQ(stat_of(at("other.res")).st_nlink, 1u);
}

// No temporary file can be made in a directory the user may not write, but the target itself
// may be written: it is written in place.
TEST_F(TargetTest, WritableTargetInReadOnlyDirectoryIsWrittenInPlace) {
  fs::create_directory(at("locked"));
  write_bytes(at("locked/new.res"), test::to_bytes("previous content"));
  RunOptions options;
  if (::geteuid() == 0) {
    // Root may write any directory: run as an ordinary user instead.
    options.as_user(kNobody);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(at("old.res").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(at("locked").c_str(), 0755), 0);
    ASSERT_EQ(::chown(at("locked/new.res").c_str(), kNobody, kNobody), 0);
  } else {
    ASSERT_EQ(::chmod(at("locked").c_str(), 0555), 0);
  }
  const ino_t inode = stat_of(at("locked/new.res")).st_ino;

  const RunResult result = run({"old.res", "locked/new.res"}, options);
  if (result.status == kChildSetupFailed) {
    GTEST_SKIP() << "could not run the program as user " << kNobody;
  }

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(at("locked/new.res")), expected_);
  EXPECT_EQ(stat_of(at("locked/new.res")).st_ino, inode);
  EXPECT_EQ(list_dir(at("locked")), std::vector<std::string>{"new.res"});
}

// Once the final directory is known, every step is relative to it: a target path close to the
// system's limit works although the temporary file's whole path would exceed it.
TEST_F(TargetTest, LongPathIsReplaced) {
  // 16 directories of 250 characters, then the name: 4,090 bytes, relative to the test directory.
  const std::string part(250, 'd');
  std::string relative;
  int dir = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(::mkdirat(dir, part.c_str(), 0755), 0);
    const int inner = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = inner;
    relative += part + "/";
  }
  const std::string name(4090 - relative.size(), 'n');
  relative += name;
  ASSERT_EQ(relative.size(), 4090u);
  const int previous = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(previous, "previous content", 16), 16);
  ::close(previous);

  expect_success({"old.res", relative});

  const int fd = ::openat(dir, name.c_str(), O_RDONLY);
  Bytes bytes(expected_.size() + 1);
  EXPECT_EQ(::read(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(expected_.size()));
  bytes.resize(expected_.size());
  EXPECT_EQ(bytes, expected_);
  ::close(fd);
  // Nothing but the file in the deepest directory: no temporary file left.
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY);
  DIR* entries = ::fdopendir(listed);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) names.push_back(entry->d_name);
  ::closedir(entries);
  ::close(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", name}));
}

// A reader that has gone is a failed write, with its message and status 1, not a silent death.
TEST_F(TargetTest, BrokenPipeFailsTheWrite) {
  const RunResult result = run({"old.res", "/dev/stdout"}, RunOptions().with_broken_stdout());
  EXPECT_EQ(result.status, 1);  // the message itself went into the broken pipe
  EXPECT_EQ(result.err, "");
}

// From a pipe the reader takes exactly the records the header announces: what follows the
// version-1 file stays for the next reader.
TEST_F(TargetTest, BytesAfterTheLastRecordStayInThePipe) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  // Held open at both ends, the pipe keeps its bytes after the program has closed its end.
  const int fifo = ::open(at("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  Bytes data = read_bytes(at("old.res"));
  const std::string rest = "what the next reader wants";
  data.insert(data.end(), rest.begin(), rest.end());
  ASSERT_EQ(::write(fifo, data.data(), data.size()), static_cast<ssize_t>(data.size()));

  expect_success({"pipe", "new.res"});

  EXPECT_EQ(read_bytes(at("new.res")), expected_);
  char left[256];
  const ssize_t n = ::read(fifo, left, sizeof left);
  EXPECT_EQ(std::string(left, n > 0 ? static_cast<std::size_t>(n) : 0), rest);
  ::close(fifo);
}

// Windows: a device name stands in every directory and is written, never replaced.
TEST(WindowsTarget, NulDeviceIsWrittenNotReplaced) {
  if (!windows_build_under_test()) GTEST_SKIP() << "a Windows device name";
  TempDir dir;
  one_record_per_section().write(dir / "old.res");
  const RunResult result = run_mivlo({"old.res", "NUL"}, RunOptions().in(dir.path()));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"old.res"});
}

}  // namespace
}  // namespace mivlo::e2e
