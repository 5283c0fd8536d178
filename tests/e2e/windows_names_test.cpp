// Windows: names reach the file calls as typed, in Unicode. No name outside the ANSI code page
// is lost or turned by a best-fit mapping into another, existing one; long absolute paths work.
// A device is what the system opens, however it is spelt; a drive letter behind "\\?\" is that
// drive.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/show_process.h"
#include "support/conversion.h"

namespace mivlo::e2e {
namespace {

namespace fs = std::filesystem;

class WindowsNamesTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (!windows_build_under_test()) GTEST_SKIP() << "names as the Windows build takes them";
    auto rs = test::converted_set(one_record_per_section());
    expected_ = test::v2_bytes(*rs);
  }

  void expect_converted(const std::vector<std::string>& args) {
    const RunResult result = run(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
  }

  Bytes expected_;
};

TEST_F(WindowsNamesTest, JapaneseOldFileAndAccentedNewFile) {
  one_record_per_section().write(at("履歴書.res"));

  expect_converted({"履歴書.res", "nouvé.res"});

  EXPECT_EQ(read_bytes(at("nouvé.res")), expected_);
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"nouvé.res", "履歴書.res"}));
}

// A best-fit mapping would turn the fullwidth letters into "new.res" and overwrite it.
TEST_F(WindowsNamesTest, FullwidthTargetLeavesItsAsciiTwinAlone) {
  one_record_per_section().write(at("old.res"));
  write_bytes(at("new.res"), test::to_bytes("another file"));

  expect_converted({"old.res", "ｎｅｗ.res"});

  EXPECT_EQ(read_bytes(at("ｎｅｗ.res")), expected_);
  EXPECT_EQ(read_bytes(at("new.res")), test::to_bytes("another file"));
}

// "／？" is not "/?": one argument that is not the help mark gives the usage line.
TEST_F(WindowsNamesTest, FullwidthHelpMarkIsNotHelp) {
  const RunResult result = run({"／？"});
  EXPECT_EQ(result.out, "Usage:  Mivlo oldres newres");
  EXPECT_EQ(result.status, 1);
}

TEST_F(WindowsNamesTest, AbsoluteTargetLongerThan260Characters) {
  one_record_per_section().write(at("old.res"));
  const std::string part(100, 'd');
  const std::string relative = part + "/" + part + "/" + part;
  fs::create_directories(at(relative));
  // The test directory as Windows sees it: drive Z: is the root of the Unix file system.
  std::string target = "Z:" + at(relative) + "/new.res";
  for (char& c : target) c = c == '/' ? '\\' : c;
  ASSERT_GT(target.size(), 260u);

  expect_converted({"old.res", target});

  EXPECT_EQ(read_bytes(at(relative + "/new.res")), expected_);
  EXPECT_EQ(list_dir(at(relative)), std::vector<std::string>{"new.res"});
}

// Every spelling of the null device that Windows opens as one is written as that device: nothing
// is made in the directory.
TEST_F(WindowsNamesTest, NullDeviceHowEverSpelt) {
  one_record_per_section().write(at("old.res"));
  for (const char* name : {"NUL", "NUL:", "NUL ", "nul .res"}) {
    expect_converted({"old.res", name});
    EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"old.res"}) << name;
  }
}

// "\\?\A:\..." is on drive A: and gets its drive tested, as "A:\..." does; Wine has no drive A:.
TEST_F(WindowsNamesTest, DriveLetterBehindTheLongPathPrefixIsTested) {
  one_record_per_section().write(at("old.res"));

  const RunResult written = run({"old.res", "\\\\?\\A:\\g.res"});
  EXPECT_EQ(written.out, "New File No diskette in drive.");
  EXPECT_EQ(written.status, 1);

  const RunResult read = run({"\\\\.\\A:\\g.res", "new.res"});
  EXPECT_EQ(read.out, "Old File: No diskette in drive.");
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"old.res"});
}

// Windows users ask for help with "/?".
TEST_F(WindowsNamesTest, ShowAnswersTheHelpMark) {
  const ShowRun help = run_show({"/?"}, dir_.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mivlo-show [--json] FILE\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace mivlo::e2e
