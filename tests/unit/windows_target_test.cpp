// Putting the new file in place on Windows. An existing target is replaced only by ReplaceFile,
// which keeps its attributes, security and streams; when that fails the run fails, the target
// keeps its bytes and no temporary file is left, however far the swap got. A new target is
// moved to its name.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include "host.h"
#include "main/run.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/string_console.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::StringConsole;

struct Result {
  int status;
  std::string out;
};

// A whole run, old file to new, with `replace` in place of the system's ReplaceFileW.
Result convert(const std::string& old_path, const std::string& new_path, ReplaceCall replace) {
  StringConsole console;
  test::FakeDisk disk;
  disk.current = 2;
  auto files = std::make_unique<WindowsFiles>(replace);
  auto rs = std::make_unique<RecordSet>();
  System system{console, disk, *files};
  const char* argv[] = {"mivlo", old_path.c_str(), new_path.c_str()};
  return {run(3, argv, system, *rs), console.out};
}

// Refused before anything moved: the target open elsewhere without sharing, say.
BOOL WINAPI refuse(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

// Stopped half way, the old file already gone from the target's name: under the backup name
// when one is given, else deleted, as ReplaceFile may leave it.
BOOL WINAPI stop_half_way(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID, LPVOID) {
  if (backup != nullptr) {
    ::MoveFileExW(replaced, backup, 0);
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  } else {
    ::DeleteFileW(replaced);
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  }
  return FALSE;
}

const test::V1Fixture& fixture() {
  static const test::V1Fixture f = test::V1Fixture().record(Section::employer, 1, "ACME");
  return f;
}

TEST(WindowsReplace, FailedReplaceLeavesTheTargetAsItWas) {
  const struct {
    const char* name;
    ReplaceCall replace;
  } cases[] = {{"refused", refuse}, {"stopped half way", stop_half_way}};
  for (const auto& c : cases) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    const test::Bytes target = test::to_bytes("the target's own bytes");
    test::write_bytes(dir / "new.res", target);

    const Result r = convert(dir / "old.res", dir / "new.res", c.replace);

    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "New File: Invalid Pathname.") << c.name;
    ASSERT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"})) << c.name;
    EXPECT_EQ(test::read_file(dir / "new.res"), target) << c.name;
  }
}

// The old file is given a backup name for the swap; none is left after it.
TEST(WindowsReplace, ExistingTargetIsReplacedWithNothingLeftBeside) {
  test::TempDir dir;
  fixture().write(dir / "old.res");
  test::write_bytes(dir / "new.res", test::to_bytes("the target's own bytes"));

  const Result r = convert(dir / "old.res", dir / "new.res", ::ReplaceFileW);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test::read_file(dir / "new.res"), test::v2_bytes(*test::converted_set(fixture())));
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"}));
}

// A target that does not exist has nothing to keep and never reaches ReplaceFile.
TEST(WindowsReplace, NewTargetIsMovedToItsName) {
  test::TempDir dir;
  fixture().write(dir / "old.res");

  const Result r = convert(dir / "old.res", dir / "new.res", refuse);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test::read_file(dir / "new.res"), test::v2_bytes(*test::converted_set(fixture())));
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"}));
}

}  // namespace
}  // namespace mivlo
