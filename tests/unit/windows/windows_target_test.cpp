// Putting the new file in place on Windows. What a name is comes from the opened name, never its
// spelling. An existing target is replaced only by ReplaceFile, which keeps its attributes,
// security and streams; when that fails the run fails, the target keeps its bytes and no
// temporary file is left, however far the swap got. While the swap runs the old file stands as
// NAME.mivlo-old, and no run touches a target whose NAME.mivlo-old exists. A new target is
// moved to its name.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "main/run.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/string_stream.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::StringStream;

struct Result {
  int status;
  std::string out;
};

// A whole run, old file to new, through `files`.
Result convert(const std::string& old_path, const std::string& new_path, Files& files) {
  StringStream console;
  test::FakeDisk disk;
  disk.current = 2;
  auto rs = std::make_unique<RecordSet>();
  System system{console, disk, files};
  const char* argv[] = {"mivlo", old_path.c_str(), new_path.c_str()};
  return {run(3, argv, system, *rs), console.out};
}

// ... with `replace` and `set_info` in place of the system's ReplaceFileW and
// SetFileInformationByHandle.
Result convert(const std::string& old_path, const std::string& new_path,
               ReplaceCall replace = ::ReplaceFileW,
               SetInfoCall set_info = ::SetFileInformationByHandle) {
  auto files = std::make_unique<WindowsFiles>(replace, set_info);
  return convert(old_path, new_path, *files);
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

std::wstring wide(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

// `name` in `dir` behind `prefix` ("\\?\" or "\\.\"): a path the system takes as it stands,
// where no name is a DOS device.
std::string behind(const char* prefix, const test::TempDir& dir, const std::string& name) {
  std::string path = prefix + dir.path() + "\\" + name;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Every file of a directory with its bytes; a file that its writer holds without sharing it (the
// temporary file being written) as the text "(held open)".
using Contents = std::map<std::string, test::Bytes>;

Contents contents_of(const std::string& dir) {
  Contents contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    const HANDLE handle =
        ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      contents[entry.path().filename().string()] = test::to_bytes("(held open)");
      continue;
    }
    ::CloseHandle(handle);
    contents[entry.path().filename().string()] = test::read_file(path);
  }
  return contents;
}

// ".NAME.XXXXXXXX.tmp", the name of a temporary file beside NAME.
bool is_temporary_name(const std::string& name, const std::string& target) {
  const std::string head = "." + target + ".";
  return name.size() == head.size() + 8 + 4 && name.rfind(head, 0) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Refused as ReplaceFile refuses a replacement whose security it cannot merge.
BOOL WINAPI refuse_merge(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::SetLastError(ERROR_ACCESS_DENIED);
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
  } cases[] = {{"refused", refuse},
               {"security not kept", refuse_merge},
               {"stopped half way", stop_half_way}};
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

// A ReplaceFile that moves the old file only to a free name.
BOOL WINAPI backup_to_a_free_name(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                  DWORD flags, LPVOID exclude, LPVOID reserved) {
  if (::GetFileAttributesW(backup) != INVALID_FILE_ATTRIBUTES) {
    ::SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

// The old file is given a backup name for the swap; none is left after it.
TEST(WindowsReplace, ExistingTargetIsReplacedWithNothingLeftBeside) {
  for (const ReplaceCall replace : {ReplaceCall{::ReplaceFileW}, backup_to_a_free_name}) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    test::write_bytes(dir / "new.res", test::to_bytes("the target's own bytes"));

    const Result r = convert(dir / "old.res", dir / "new.res", replace);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::read_file(dir / "new.res"), test::v2_bytes(*test::converted_set(fixture())));
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"}));
  }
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

// ReplaceFile must fail where it cannot keep the old file's security, not succeed without it.
DWORD g_flags = 0;
BOOL WINAPI note_flags(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                       LPVOID exclude, LPVOID reserved) {
  g_flags = flags;
  return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

TEST(WindowsReplace, MergeErrorsAreNotIgnored) {
  test::TempDir dir;
  fixture().write(dir / "old.res");
  test::write_bytes(dir / "new.res", test::to_bytes("the target's own bytes"));
  g_flags = ~DWORD{0};

  EXPECT_EQ(convert(dir / "old.res", dir / "new.res", note_flags).status, 0);
  EXPECT_EQ(g_flags & (REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS), 0u);
}

// The hidden and system attributes stay, whatever the system's ReplaceFile carries over; when
// they cannot be given to the new file, the run fails with the target as it was.
BOOL WINAPI refuse_attributes(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST(WindowsReplace, HiddenAndSystemAttributesStay) {
  constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const bool refused : {false, true}) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    const test::Bytes target = test::to_bytes("the target's own bytes");
    test::write_bytes(dir / "new.res", target);
    ASSERT_TRUE(::SetFileAttributesW(wide(dir / "new.res").c_str(), kHiddenSystem));

    const Result r = convert(dir / "old.res", dir / "new.res", ::ReplaceFileW,
                             refused ? refuse_attributes : ::SetFileInformationByHandle);

    EXPECT_EQ(r.status, refused ? 1 : 0) << refused;
    EXPECT_EQ(r.out, refused ? "New File: Invalid Pathname." : "") << refused;
    EXPECT_EQ(::GetFileAttributesW(wide(dir / "new.res").c_str()) & kHiddenSystem, kHiddenSystem)
        << refused;
    EXPECT_EQ(test::read_file(dir / "new.res"),
              refused ? target : test::v2_bytes(*test::converted_set(fixture())))
        << refused;
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.res", "old.res"})) << refused;
  }
}

// Names that are devices when typed alone are ordinary files behind "\\?\" or "\\.\": such a
// file is replaced like any other, also when it is the old file itself.
TEST(WindowsTarget, FileWithADeviceNameIsReplacedLikeAnyFile) {
  const struct {
    const char* name;
    const char* prefix;
    bool same_file;
  } cases[] = {
      {"COM1.res", "\\\\?\\", false},
      {"aux.res", "\\\\.\\", false},
      {"lpt1", "\\\\?\\", false},
      {"NUL.res", "\\\\?\\", true},
  };
  const test::Bytes v2 = test::v2_bytes(*test::converted_set(fixture()));
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string target = behind(c.prefix, dir, c.name);
    std::string old_path = dir / "old.res";
    if (c.same_file) {
      test::write_bytes(target, fixture().bytes());
      old_path = target;
    } else {
      fixture().write(old_path);
      test::write_bytes(target, test::Bytes(5000, 'x'));  // longer than the new file
    }

    const Result r = convert(old_path, target);

    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(test::read_file(target), v2) << c.name;
    const std::set<std::string> entries =
        c.same_file ? std::set<std::string>{c.name} : std::set<std::string>{c.name, "old.res"};
    EXPECT_EQ(dir.entries(), entries) << c.name;
    // Removed by the name that is no device: the directory's clean-up would open the device.
    EXPECT_TRUE(::DeleteFileW(wide(target).c_str())) << c.name;
  }
}

// What opens as neither a file nor a character device is no place for the new file.
TEST(WindowsTarget, VolumesAndDirectoriesAreRefused) {
  test::TempDir dir;
  fixture().write(dir / "old.res");
  ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
  for (const std::string& target :
       {std::string("\\\\.\\C:"), std::string("\\\\.\\PhysicalDrive0"), dir / "sub"}) {
    const Result r = convert(dir / "old.res", target);
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.out, "New File: Invalid Pathname.") << target;
  }
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"old.res", "sub"}));
}

// Typed as its short alias or in another letter case, the file keeps its own name.
TEST(WindowsTarget, ReplacedFileKeepsTheNameItsDirectorySpells) {
  const struct {
    const char* name;
    const char* typed;  // null: the file's short alias
  } cases[] = {{"precious resume long name.res", nullptr}, {"a.res", "A.RES"}};
  for (const auto& c : cases) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    test::write_bytes(dir / c.name, test::to_bytes("the target's own bytes"));
    std::string typed = c.typed != nullptr ? c.typed : "";
    if (c.typed == nullptr) {
      wchar_t alias[MAX_PATH];
      const DWORD n = ::GetShortPathNameW(wide(dir / c.name).c_str(), alias, MAX_PATH);
      ASSERT_GT(n, 0u);
      ASSERT_LT(n, DWORD{MAX_PATH});
      const std::wstring whole(alias, n);
      for (wchar_t unit : whole.substr(whole.find_last_of(L"\\/") + 1)) {
        typed += static_cast<char>(unit);  // an 8.3 alias is ASCII
      }
      ASSERT_NE(typed, c.name);
    }

    const Result r = convert(dir / "old.res", dir / typed);

    EXPECT_EQ(r.status, 0) << typed;
    EXPECT_EQ(dir.entries(), (std::set<std::string>{c.name, "old.res"})) << typed;
    EXPECT_EQ(test::read_file(dir / c.name), test::v2_bytes(*test::converted_set(fixture())))
        << typed;
  }
}

// The directory at each call of the target and, inside the swap, between its two renames:
// what a run ended at that point (killed, the power gone) leaves behind.
std::string g_watched_dir;
std::vector<std::pair<std::string, Contents>> g_states;
// Run just before the target is put in place, when set: another run at work on the same name.
void (*g_before_put_in_place)() = nullptr;

void keep_state(const char* where) {
  g_states.emplace_back(where, contents_of(g_watched_dir));
}

class WatchedFiles final : public Files {
 public:
  explicit WatchedFiles(Files& real) : real_(real) {}
  OldFile* open_old(const char* path) override { return real_.open_old(path); }
  Target* open_target(const char* path, const FileIdentity& source, std::size_t size) override {
    target_.real = real_.open_target(path, source, size);
    return target_.real != nullptr ? &target_ : nullptr;
  }

 private:
  struct Watched final : Target {
    Target* real = nullptr;
    std::ptrdiff_t write(const void* data, std::size_t size) override {
      keep_state("write");
      return real->write(data, size);
    }
    bool is_temporary() const override { return real->is_temporary(); }
    bool has_room() override { return real->has_room(); }
    bool needs_sync() override { return real->needs_sync(); }
    bool sync() override {
      keep_state("sync");
      return real->sync();
    }
    bool close() override {
      keep_state("close");
      return real->close();
    }
    bool finish_content() override {
      keep_state("finish_content");
      return real->finish_content();
    }
    bool put_in_place() override {
      keep_state("put_in_place");
      if (g_before_put_in_place != nullptr) g_before_put_in_place();
      const bool done = real->put_in_place();
      keep_state("after put_in_place");
      return done;
    }
    void discard() override { real->discard(); }
    void sync_directory() override { real->sync_directory(); }
    void release() override { real->release(); }
  };

  Files& real_;
  Watched target_;
};

// ReplaceFile as the two renames it is under Wine, and on Windows where it reports
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2.
BOOL WINAPI two_renames(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID,
                        LPVOID) {
  if (!::MoveFileExW(replaced, backup, MOVEFILE_REPLACE_EXISTING)) return FALSE;
  keep_state("between the renames");
  if (!::MoveFileExW(replacement, replaced, 0)) {
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
  }
  return TRUE;
}

const test::Bytes kTargetBytes = test::to_bytes("the target's own bytes");

// Wherever the run ends, the old content is under the target's name or under
// NAME.mivlo-old, never only in a file named like a temporary one, which may be deleted; and
// a run meeting NAME.mivlo-old is refused and changes nothing.
TEST(WindowsReplace, EndedAnywhereTheOldFileKeepsAName) {
  test::TempDir dir;
  fixture().write(dir / "old.res");
  test::write_bytes(dir / "new.res", kTargetBytes);
  const test::Bytes v2 = test::v2_bytes(*test::converted_set(fixture()));
  g_watched_dir = dir.path();
  g_states.clear();
  auto real = std::make_unique<WindowsFiles>(two_renames);
  WatchedFiles files(*real);

  const Result r = convert(dir / "old.res", dir / "new.res", files);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(contents_of(dir.path()), (Contents{{"new.res", v2}, {"old.res", fixture().bytes()}}));
  bool between = false;
  for (const auto& [where, state] : g_states) {
    for (const auto& [name, bytes] : state) {
      if (name == "new.res") {
        EXPECT_TRUE(bytes == kTargetBytes || bytes == v2) << where;
      } else if (name == "new.res.mivlo-old") {
        EXPECT_TRUE(bytes == kTargetBytes || bytes.empty()) << where;
      } else if (name != "old.res") {
        EXPECT_TRUE(is_temporary_name(name, "new.res")) << where << ": " << name;
        EXPECT_NE(bytes, kTargetBytes) << where << ": " << name;
      }
    }
    if (state.count("new.res") != 0) continue;
    between = true;
    ASSERT_EQ(state.count("new.res.mivlo-old"), 1u) << where;
    EXPECT_EQ(state.at("new.res.mivlo-old"), kTargetBytes) << where;
    test::TempDir after;
    for (const auto& [name, bytes] : state) test::write_bytes(after / name, bytes);
    const Result again = convert(after / "old.res", after / "new.res");
    EXPECT_EQ(again.status, 1) << where;
    EXPECT_EQ(again.out, "New File: Invalid Pathname.") << where;
    EXPECT_EQ(contents_of(after.path()), state) << where;
  }
  EXPECT_TRUE(between);
}

// A NAME.mivlo-old left by a run that ended inside the swap holds the target away from every
// run until the user has looked, whether NAME is there or not.
TEST(WindowsReplace, LeftBackupRefusesTheTarget) {
  for (const bool target_there : {false, true}) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    test::write_bytes(dir / "new.res.mivlo-old", kTargetBytes);
    if (target_there) test::write_bytes(dir / "new.res", test::to_bytes("the new content"));
    const Contents before = contents_of(dir.path());

    const Result r = convert(dir / "old.res", dir / "new.res");

    EXPECT_EQ(r.status, 1) << target_there;
    EXPECT_EQ(r.out, "New File: Invalid Pathname.") << target_there;
    EXPECT_EQ(contents_of(dir.path()), before) << target_there;
  }
}

// Another run that begins its swap while this one writes: this run is refused when it comes to
// put its file in place, and leaves the other's files as they are.
void another_run_swaps() {
  const std::wstring target = wide(g_watched_dir + "/new.res");
  const std::wstring backup = target + L".mivlo-old";
  if (!::MoveFileExW(target.c_str(), backup.c_str(), 0)) {
    ::CloseHandle(::CreateFileW(backup.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  }
}

// Someone else's file takes the name between the two renames of this run's swap.
BOOL WINAPI name_taken_between(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID,
                               LPVOID) {
  if (!::MoveFileExW(replaced, backup, MOVEFILE_REPLACE_EXISTING)) return FALSE;
  test::write_bytes(g_watched_dir + "/new.res", test::to_bytes("another file"));
  if (!::MoveFileExW(replacement, replaced, 0)) {
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
  }
  return TRUE;
}

TEST(WindowsReplace, NameTakenDuringTheSwap) {
  const test::Bytes v2 = test::v2_bytes(*test::converted_set(fixture()));
  const struct {
    const char* name;
    bool target_there;
    void (*before_put_in_place)();
    ReplaceCall replace;
    Contents after;  // besides old.res and this run's temporary files
  } cases[] = {
      {"another run begins its swap of a new target",
       false,
       another_run_swaps,
       ::ReplaceFileW,
       {{"new.res.mivlo-old", {}}}},
      {"another run begins its swap of the target",
       true,
       another_run_swaps,
       ::ReplaceFileW,
       {{"new.res.mivlo-old", kTargetBytes}}},
      {"another file takes the name",
       true,
       nullptr,
       name_taken_between,
       {{"new.res", test::to_bytes("another file")}, {"new.res.mivlo-old", kTargetBytes}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    fixture().write(dir / "old.res");
    if (c.target_there) test::write_bytes(dir / "new.res", kTargetBytes);
    g_watched_dir = dir.path();
    g_before_put_in_place = c.before_put_in_place;
    auto real = std::make_unique<WindowsFiles>(c.replace);
    WatchedFiles files(*real);

    const Result r = convert(dir / "old.res", dir / "new.res", files);
    g_before_put_in_place = nullptr;

    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "New File: Invalid Pathname.") << c.name;
    Contents left = contents_of(dir.path());
    EXPECT_EQ(left["old.res"], fixture().bytes()) << c.name;
    left.erase("old.res");
    for (auto it = left.begin(); it != left.end();) {
      // Only where its swap stopped half way does the new content stay, in its temporary file.
      if (is_temporary_name(it->first, "new.res") && it->second == v2 &&
          c.replace != ::ReplaceFileW) {
        it = left.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(left, c.after) << c.name;
  }
}

}  // namespace
}  // namespace mivlo
