// Where the kernel has a rule for a path, the kernel's rule decides: links of /proc lead where
// the kernel says, a nosymfollow mount follows no link, a planted file, FIFO or device is not
// written (at the strictest setting of the rules, also in a group-writable sticky directory), a
// new file gets what a plain create gives it, an append-only directory is known whether or not
// it may be read, and the old file is known through any view or node of it. And where a file
// system has rules of its own: a USB stick through FUSE that refuses every change of owner and
// mode has its files replaced all the same.
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/users.h"
#include "records/format.h"

namespace mivlo::e2e {
namespace {

namespace fs = std::filesystem;

// A file system mounted for one test, unmounted when it ends.
class Mount {
 public:
  Mount(const std::string& type, const std::string& dir, const std::string& options,
        unsigned long flags = 0)
      : dir_(dir) {
    fs::create_directories(dir);
    mounted_ = ::mount("none", dir.c_str(), type.c_str(), flags, options.c_str()) == 0;
  }
  ~Mount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The loop device `image` was attached to, or empty when none could be had.
std::string attach_loop(const std::string& image) {
  const std::string attach = "losetup --find --show '" + image + "' 2>/dev/null";
  FILE* out = ::popen(attach.c_str(), "r");
  char device[64] = {};
  const bool attached = out != nullptr && std::fgets(device, sizeof device, out) != nullptr;
  if (out != nullptr) ::pclose(out);
  device[std::strcspn(device, "\n")] = '\0';
  return attached ? device : "";
}

class KernelRulesTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (windows_build_under_test()) GTEST_SKIP() << "Linux's own rules";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for mounts, devices and other users";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    one_record_per_section().write(at("old.res"));
    ASSERT_EQ(::chmod(at("old.res").c_str(), 0644), 0);
    ASSERT_EQ(run({"old.res", "expected.res"}).status, 0);
    expected_ = read_bytes(at("expected.res"));
    fs::remove(at("expected.res"));
    ASSERT_EQ(expected_.size(), 1934u);
  }

  void expect_refused(const RunResult& result, const std::string& what) {
    EXPECT_EQ(result.out, "New File: Invalid Pathname.") << what;
    EXPECT_EQ(result.status, 1) << what;
  }

  Bytes expected_;
};

// Another user's file, FIFO or device in a sticky directory that others may write may have been
// put there to receive the data: refused for root and for a user. In a world-writable one (such
// as /tmp) the kernel refuses it at setting 1 of protected_regular and protected_fifos; in a
// group-writable one (a team's drop folder, mode 1770) at setting 2, whatever this system's
// setting.
struct StickyCase {
  const char* name;
  mode_t mode;
  gid_t group;
};

void PrintTo(const StickyCase& c, std::ostream* out) {
  *out << c.name;
}

class PlantedInStickyDirectory : public KernelRulesTest,
                                 public ::testing::WithParamInterface<StickyCase> {};

TEST_P(PlantedInStickyDirectory, IsNotWritten) {
  const StickyCase& c = GetParam();
  fs::create_directory(at("sticky"));
  ASSERT_EQ(::chown(at("sticky").c_str(), 0, c.group), 0);
  ASSERT_EQ(::chmod(at("sticky").c_str(), c.mode), 0);
  write_bytes(at("sticky/file.res"), test::to_bytes("planted"));
  ASSERT_EQ(::mkfifo(at("sticky/fifo.res").c_str(), 0666), 0);
  ASSERT_EQ(::mknod(at("sticky/null.res").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const char* const planted[] = {"sticky/file.res", "sticky/fifo.res", "sticky/null.res"};
  for (const char* name : planted) {
    ASSERT_EQ(::lchown(at(name).c_str(), kOwner, kShared), 0);
    ASSERT_EQ(::chmod(at(name).c_str(), 0666), 0);
  }
  // Held open for reading and writing, so that no open of the FIFO waits, and what reaches it
  // can be seen.
  const int fifo = ::open(at("sticky/fifo.res").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);

  for (const RunOptions& options :
       {RunOptions(), RunOptions().as_user(kRunner, kRunner, {kShared})}) {
    for (const char* name : planted) expect_refused(run({"old.res", name}, options), name);
  }
  EXPECT_EQ(read_bytes(at("sticky/file.res")), test::to_bytes("planted"));
  char byte;
  EXPECT_EQ(::read(fifo, &byte, 1), -1) << "nothing reached the FIFO";
  ::close(fifo);

  // The user's own file there is replaced as anywhere else.
  write_bytes(at("sticky/own.res"), test::to_bytes("mine"));
  ASSERT_EQ(::chown(at("sticky/own.res").c_str(), kRunner, kShared), 0);
  const RunResult own =
      run({"old.res", "sticky/own.res"}, RunOptions().as_user(kRunner, kRunner, {kShared}));
  EXPECT_EQ(own.status, 0) << own.out;
  EXPECT_EQ(read_bytes(at("sticky/own.res")), expected_);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlantedInStickyDirectory,
                         ::testing::Values(StickyCase{"WorldWritable", 01777, 0},
                                           StickyCase{"GroupWritable", 01770, kShared}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every name of the program's own standard output is written as that descriptor, appending
// where it was opened to append; none replaces the file behind it.
TEST_F(KernelRulesTest, EveryNameOfStandardOutputIsThatDescriptor) {
  for (const char* name : {"/dev//stdout", "/proc/thread-self/fd/1", "/proc//self/fd/1",
                           "/dev/fd/../fd/1", "/proc/self/../self/fd/1"}) {
    write_bytes(at("out.txt"), test::to_bytes("head"));
    struct stat before;
    ASSERT_EQ(::stat(at("out.txt").c_str(), &before), 0);

    const RunResult result = run({"old.res", name}, RunOptions().stdout_appended_to(at("out.txt")));

    EXPECT_EQ(result.status, 0) << name;
    Bytes wanted = test::to_bytes("head");
    wanted.insert(wanted.end(), expected_.begin(), expected_.end());
    EXPECT_EQ(read_bytes(at("out.txt")), wanted) << name;
    struct stat after;
    ASSERT_EQ(::stat(at("out.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << name << ": the file was replaced";
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"old.res", "out.txt"})) << name;
  }
}

// A process in a mount namespace of its own, working in a directory over which it mounted a
// file system of its own: its /proc/PID/cwd and /proc/PID/root lead into that file system, which
// the directory's name on the host does not.
class OtherNamespace {
 public:
  explicit OtherNamespace(const std::string& dir) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(hold_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold_[1]);
      const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      ::mount("none", dir.c_str(), "tmpfs", 0, "mode=0755") == 0 &&
                      ::chdir(dir.c_str()) == 0;
      const char answer = ok ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      char byte;
      while (::read(hold_[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char answer = 'n';
    ready_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~OtherNamespace() {
    ::close(hold_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  OtherNamespace(const OtherNamespace&) = delete;
  OtherNamespace& operator=(const OtherNamespace&) = delete;

  bool ready() const { return ready_; }
  std::string proc(const std::string& rest) const {
    return "/proc/" + std::to_string(pid_) + "/" + rest;
  }

 private:
  pid_t pid_ = -1;
  int hold_[2] = {-1, -1};
  bool ready_ = false;
};

TEST_F(KernelRulesTest, ProcLinksOfAnotherNamespaceLeadIntoIt) {
  fs::create_directory(at("place"));
  OtherNamespace other(at("place"));
  if (!other.ready()) GTEST_SKIP() << "no mount namespace of its own here";

  const std::string through_cwd = other.proc("cwd/a.res");
  const std::string through_root = other.proc("root") + at("place/b.res");
  EXPECT_EQ(run({"old.res", through_cwd}).status, 0);
  EXPECT_EQ(run({"old.res", through_root}).status, 0);

  EXPECT_EQ(read_bytes(through_cwd), expected_);
  EXPECT_EQ(read_bytes(through_root), expected_);
  EXPECT_TRUE(list_dir(at("place")).empty()) << "the host's directory of that name was written";
}

// A mount that follows no links: the program follows none there either, as cat would not.
TEST_F(KernelRulesTest, NoLinkFollowedOnANosymfollowMount) {
  Mount mount("tmpfs", at("nolinks"), "", MS_NOSYMFOLLOW);
  if (!mount.mounted()) GTEST_SKIP() << "no nosymfollow mount here";
  write_bytes(at("outside.res"), test::to_bytes("outside"));
  fs::create_symlink(at("outside.res"), at("nolinks/file-link"));
  fs::create_directory(at("elsewhere"));
  fs::create_symlink(at("elsewhere"), at("nolinks/dir-link"));

  for (const char* target : {"nolinks/file-link", "nolinks/dir-link/new.res"}) {
    expect_refused(run({"old.res", target}), target);
  }
  EXPECT_EQ(read_bytes(at("outside.res")), test::to_bytes("outside"));
  EXPECT_TRUE(list_dir(at("elsewhere")).empty());
}

// Each link's text is walked on its own: a path whose links expand past 4,096 bytes in all, as
// the kernel resolves it, works.
TEST_F(KernelRulesTest, LinksExpandingPastAPathsLengthAreFollowed) {
  fs::create_directory(at("deep"));
  std::string text;
  for (int i = 0; i < 1990; ++i) text += "./";
  fs::create_symlink(text + "deep", at("long-link"));
  std::string target = "long-link/";
  for (int i = 0; i < 1100; ++i) target += "./";
  target += "new.res";
  ASSERT_GT(text.size() + target.size(), 4096u);

  const RunResult result = run({"old.res", target});

  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_bytes(at("deep/new.res")), expected_);
}

// In a directory with a default ACL the kernel gives a new file that ACL and ignores the umask:
// the new file has what a plain create beside it has.
TEST_F(KernelRulesTest, NewFileTakesTheDirectorysDefaultAcl) {
  fs::create_directory(at("shared"));
  // u::rwx, u:kAclUser:rw-, g::rwx, m::rwx, o::--- in the kernel's attribute form.
  const std::string acl = acl_attribute({{0x01, 7, kAclNoId},
                                         {0x02, 6, kAclUser},
                                         {0x04, 7, kAclNoId},
                                         {0x10, 7, kAclNoId},
                                         {0x20, 0, kAclNoId}});
  if (::setxattr(at("shared").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) !=
      0) {
    GTEST_SKIP() << "no ACLs on the file system of " << dir_.path();
  }
  const mode_t mask = ::umask(022);
  const int fd = ::open(at("shared/touched.res").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ::umask(mask);
  ASSERT_GE(fd, 0);
  ::close(fd);

  ASSERT_EQ(run({"old.res", "shared/new.res"}, RunOptions().with_umask(022)).status, 0);

  auto access_acl = [](const std::string& path) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
  };
  struct stat touched, made;
  ASSERT_EQ(::stat(at("shared/touched.res").c_str(), &touched), 0);
  ASSERT_EQ(::stat(at("shared/new.res").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, touched.st_mode & 07777);
  EXPECT_EQ(access_acl(at("shared/new.res")), access_acl(at("shared/touched.res")));
  EXPECT_EQ(made.st_mode & S_IROTH, 0u) << "others may not read it";
}

// The same file through an overlay's upper directory and its merged view has two device
// numbers. Written in place (the runner is a group member, not the owner), the only copy would
// be cut short by the file-size limit: the program must take the two names for one file.
TEST_F(KernelRulesTest, OldFileThroughAnOverlayIsTheOldFile) {
  for (const char* name : {"lower", "upper", "work", "merged"}) fs::create_directory(at(name));
  const std::string options =
      "lowerdir=" + at("lower") + ",upperdir=" + at("upper") + ",workdir=" + at("work");
  Mount mount("overlay", at("merged"), options);
  if (!mount.mounted()) GTEST_SKIP() << "no overlay mount here";
  const Bytes old_bytes = test::V1Fixture::all_slots_filled().bytes();
  write_bytes(at("upper/f.res"), old_bytes);
  ASSERT_EQ(::chown(at("upper/f.res").c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(at("upper/f.res").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(at("upper").c_str(), 0777), 0);
  struct stat upper, merged;
  ASSERT_EQ(::stat(at("upper/f.res").c_str(), &upper), 0);
  ASSERT_EQ(::stat(at("merged/f.res").c_str(), &merged), 0);
  ASSERT_NE(upper.st_dev, merged.st_dev) << "the case this test is about";

  const RunOptions runner = RunOptions().as_user(kRunner, kRunner, {kShared}).limit_file_size(1024);
  for (const auto& [old_name, target] :
       {std::pair{"upper/f.res", "merged/f.res"}, std::pair{"merged/f.res", "upper/f.res"}}) {
    expect_refused(run({old_name, target}, runner), target);
    EXPECT_EQ(read_bytes(at("upper/f.res")), old_bytes) << old_name << " -> " << target;
  }
}

// An append-only directory keeps every entry made in it: no temporary file is made there, as
// none could be removed again. A new file is made under its own name and emptied if writing it
// fails; an existing one is written in place, never the old file itself. The flag is known also
// to a user who may write and search the directory but not read it (mode -wx).
struct AppendOnlyCase {
  const char* name;
  mode_t mode;
  bool as_runner;
};

void PrintTo(const AppendOnlyCase& c, std::ostream* out) {
  *out << c.name;
}

class AppendOnlyDirectory : public KernelRulesTest,
                            public ::testing::WithParamInterface<AppendOnlyCase> {};

TEST_P(AppendOnlyDirectory, GetsNoTemporaryFile) {
  const AppendOnlyCase& c = GetParam();
  Mount mount("tmpfs", at("ao"), "mode=0755");
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs mount here";
  const Bytes old_bytes = test::V1Fixture::all_slots_filled().bytes();
  write_bytes(at("ao/existing.res"), test::to_bytes("an earlier version-2 file"));
  write_bytes(at("ao/only.res"), old_bytes);
  const RunOptions user = c.as_runner ? RunOptions().as_user(kRunner) : RunOptions();
  if (c.as_runner) {
    for (const char* name : {"ao/existing.res", "ao/only.res"}) {
      ASSERT_EQ(::chown(at(name).c_str(), kRunner, kRunner), 0);
    }
  }
  ASSERT_EQ(::chmod(at("ao").c_str(), c.mode), 0);
  struct stat existing;
  ASSERT_EQ(::stat(at("ao/existing.res").c_str(), &existing), 0);
  const int dir = ::open(at("ao").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  long flags = FS_APPEND_FL;
  const bool append_only = ::ioctl(dir, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(dir);
  if (!append_only) GTEST_SKIP() << "no append-only directories on tmpfs here";

  RunResult result = run({"old.res", "ao/new.res"}, RunOptions(user).with_umask(022));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_bytes(at("ao/new.res")), expected_);
  struct stat made;
  ASSERT_EQ(::stat(at("ao/new.res").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0644u);

  result = run({"old.res", "ao/existing.res"}, user);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_bytes(at("ao/existing.res")), expected_);
  struct stat now;
  ASSERT_EQ(::stat(at("ao/existing.res").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, existing.st_ino) << "written in place";

  result = run({"old.res", "ao/cut.res"}, RunOptions(user).limit_file_size(1000));
  EXPECT_EQ(result.out, "Error writing military record.");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(read_bytes(at("ao/cut.res")).empty()) << "emptied, since it cannot be removed";

  expect_refused(run({"ao/only.res", "ao/only.res"}, user), "the only copy");
  EXPECT_EQ(read_bytes(at("ao/only.res")), old_bytes);

  EXPECT_EQ(list_dir(at("ao")),
            (std::vector<std::string>{"cut.res", "existing.res", "new.res", "only.res"}));
  flags = 0;
  const int undo = ::open(at("ao").c_str(), O_RDONLY | O_DIRECTORY);
  ::ioctl(undo, FS_IOC_SETFLAGS, &flags);
  ::close(undo);
}

INSTANTIATE_TEST_SUITE_P(Users, AppendOnlyDirectory,
                         ::testing::Values(AppendOnlyCase{"Readable", 0755, false},
                                           AppendOnlyCase{"WritableNotReadable", 0733, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk: no file written in place (the user may write it, not its directory) changes,
// nothing is made for a replacement or a new name, and the run says that not even the header
// could be written. With room, a file written in place is written from its first byte and cut
// to the new length only after the last write.
TEST_F(KernelRulesTest, FullDiskChangesNothing) {
  Mount mount("tmpfs", at("full"), "size=64k,mode=0755");
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs mount here";
  test::V1Fixture::all_slots_filled().write(at("big.res"));
  ASSERT_EQ(::chmod(at("big.res").c_str(), 0644), 0);
  const Bytes earlier = test::to_bytes("an earlier version-2 file");
  write_bytes(at("full/target.res"), earlier);
  ASSERT_EQ(::chown(at("full/target.res").c_str(), kRunner, kRunner), 0);
  struct stat before;
  ASSERT_EQ(::stat(at("full/target.res").c_str(), &before), 0);
  {
    // Every free block taken, the target's one block aside.
    FILE* filler = std::fopen(at("full/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const RunOptions runner = RunOptions().as_user(kRunner);

  // Written in place by the runner; replaced, or made new, by root, who may write the directory.
  const struct {
    RunOptions user;
    const char* target;
  } cases[] = {{runner, "full/target.res"},
               {RunOptions(), "full/target.res"},
               {RunOptions(), "full/new.res"}};
  for (const auto& c : cases) {
    const RunResult result = run({"big.res", c.target}, c.user);
    EXPECT_EQ(result.out, "Error writing header record.") << c.target;
    EXPECT_EQ(result.status, 1) << c.target;
    EXPECT_EQ(read_bytes(at("full/target.res")), earlier) << c.target;
    EXPECT_EQ(list_dir(at("full")), (std::vector<std::string>{"filler", "target.res"}));
  }
  fs::remove(at("full/filler"));
  RunResult result = run({"big.res", "full/target.res"}, runner);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_bytes(at("full/target.res")).size(), kV2MaxSize);
  result = run({"old.res", "full/target.res"}, runner);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_bytes(at("full/target.res")), expected_) << "cut to the shorter new content";
  struct stat after;
  ASSERT_EQ(::stat(at("full/target.res").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(list_dir(at("full")), (std::vector<std::string>{"target.res"}));
}

// A USB stick as a desktop mounts it through FUSE: an exFAT image on a loop device, mounted by
// exfat-fuse for the runner (uid=, gid=), or a FAT image mounted by fusefat for root. Neither
// takes a change of owner or mode (EPERM, ENOSYS), though every file already shows the owner
// and mode a new one gets. Unmounted when the test ends.
enum class Stick { exfat_for_runner, fusefat };

class FuseStick {
 public:
  FuseStick(Stick kind, const std::string& image, const std::string& dir) : dir_(dir) {
    fs::create_directories(dir);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_not_ = "no /dev/fuse here";
      return;
    }
    const bool exfat = kind == Stick::exfat_for_runner;
    const char* const tools = exfat ? "mkfs.exfat mount.exfat-fuse" : "mkfs.fat fusefat";
    if (!shell(std::string("for t in ") + tools + "; do command -v $t || exit 1; done")) {
      why_not_ = std::string("needs ") + tools +
                 " (Debian: " + (exfat ? "exfatprogs, exfat-fuse" : "dosfstools, fusefat") + ")";
      return;
    }
    // exFAT's smallest image, and a FAT12 one.
    write_bytes(image, Bytes(exfat ? 4 << 20 : 1 << 20, 0));
    if (!shell((exfat ? "mkfs.exfat '" : "mkfs.fat '") + image + "'")) {
      why_not_ = "could not make the image";
      return;
    }
    std::string device = image;
    if (exfat) {
      loop_ = attach_loop(image);
      if (loop_.empty()) {
        why_not_ = "no loop device to attach the image to";
        return;
      }
      device = loop_;
    }
    const std::string ids = std::to_string(kRunner);
    const std::string mount =
        exfat ? "mount.exfat-fuse -o uid=" + ids + ",gid=" + ids + " '" + device + "' '" + dir + "'"
              : "fusefat -o rw+ '" + device + "' '" + dir + "'";
    struct statfs st;
    if (!shell(mount) || ::statfs(dir.c_str(), &st) != 0 || st.f_type != kFuseSuperMagic) {
      why_not_ = "could not mount the image through FUSE";
      return;
    }
    mounted_ = true;
  }
  ~FuseStick() {
    if (mounted_ && ::umount2(dir_.c_str(), 0) != 0) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!loop_.empty()) shell("losetup -d '" + loop_ + "'");
  }
  FuseStick(const FuseStick&) = delete;
  FuseStick& operator=(const FuseStick&) = delete;

  // Why it is not mounted; empty when it is.
  const std::string& why_not() const { return why_not_; }

  // Takes every free cluster.
  void fill() const {
    const int fd = ::open((dir_ + "/FILL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    for (int i = 0; i < 4096 && ::write(fd, block.data(), block.size()) > 0; ++i) {
    }
    ::close(fd);
    struct statfs st;
    ASSERT_EQ(::statfs(dir_.c_str(), &st), 0);
    ASSERT_EQ(st.f_bavail, 0u) << "the stick is full";
  }

 private:
  static constexpr long kFuseSuperMagic = 0x65735546;

  // Runs `command` with the system's programs at hand, quietly; true when it succeeded.
  static bool shell(const std::string& command) {
    const std::string line =
        "PATH=\"$PATH:/usr/sbin:/sbin\"; { " + command + "; } > /dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }

  std::string dir_;
  std::string loop_;
  std::string why_not_;
  bool mounted_ = false;
};

struct StickCase {
  const char* name;
  Stick stick;
  bool full;       // every cluster taken before the run
  bool same_file;  // the version-1 file is the target itself
};

void PrintTo(const StickCase& c, std::ostream* out) {
  *out << c.name;
}

class FuseStickTarget : public KernelRulesTest, public ::testing::WithParamInterface<StickCase> {};

// An existing file is replaced, never written in place: even the version-1 file itself is
// converted, and a stick that is full fails the run with the file as it was, where a write in
// place would have cut it.
TEST_P(FuseStickTarget, IsReplacedNeverCut) {
  const StickCase& c = GetParam();
  FuseStick stick(c.stick, at("stick.img"), at("stick"));
  if (!stick.why_not().empty()) GTEST_SKIP() << stick.why_not();
  const Bytes before =
      c.same_file ? one_record_per_section().bytes() : test::to_bytes("an earlier version-2 file");
  write_bytes(at("stick/NEW.RES"), before);
  std::vector<std::string> names = {"NEW.RES"};
  if (c.full) {
    ASSERT_NO_FATAL_FAILURE(stick.fill());
    names.insert(names.begin(), "FILL");
    // The largest file: more than the cluster that cutting the old file would free.
    test::V1Fixture::all_slots_filled().write(at("big.res"));
    ASSERT_EQ(::chmod(at("big.res").c_str(), 0644), 0);
  }
  const std::string old_name = c.same_file ? "stick/NEW.RES" : c.full ? "big.res" : "old.res";
  const RunOptions user =
      c.stick == Stick::exfat_for_runner ? RunOptions().as_user(kRunner) : RunOptions();

  const RunResult result = run({old_name, "stick/NEW.RES"}, user);

  if (c.full) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("Error writing ", 0), 0u) << result.out;
    EXPECT_EQ(read_bytes(at("stick/NEW.RES")), before) << "the old file as it was";
  } else {
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(read_bytes(at("stick/NEW.RES")), expected_);
  }
  EXPECT_EQ(list_dir(at("stick")), names) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, FuseStickTarget,
    ::testing::Values(StickCase{"ExfatFileReplaced", Stick::exfat_for_runner, false, false},
                      StickCase{"ExfatOldFileItself", Stick::exfat_for_runner, false, true},
                      StickCase{"ExfatFull", Stick::exfat_for_runner, true, false},
                      StickCase{"FusefatFileReplaced", Stick::fusefat, false, false},
                      StickCase{"FusefatOldFileItself", Stick::fusefat, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The old file read from a block device is known through any node of that device.
TEST_F(KernelRulesTest, SecondNodeOfTheOldDeviceIsTheOldFile) {
  Bytes image = test::V1Fixture::all_slots_filled().bytes();
  image.resize(512 * 1024, 0);
  write_bytes(at("disk.img"), image);
  const std::string device = attach_loop(at("disk.img"));
  if (device.empty()) GTEST_SKIP() << "no loop device to attach an image to";
  struct stat st;
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  ASSERT_EQ(::mknod(at("alt").c_str(), S_IFBLK | 0600, st.st_rdev), 0);

  const RunResult result = run({device, "alt"});
  const std::string detach = std::string("losetup -d ") + device;
  EXPECT_EQ(std::system(detach.c_str()), 0);

  expect_refused(result, "a second node of the old file's device");
  EXPECT_EQ(read_bytes(at("disk.img")), image);
}

}  // namespace
}  // namespace mivlo::e2e
