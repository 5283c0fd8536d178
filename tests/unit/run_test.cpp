// The driver in-process: which command lines print what, and the messages of failing steps.
#include "main/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/failure.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/memory_system.h"
#include "support/string_stream.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;
using test::MemorySystem;
using test::StringStream;
using test::V1Fixture;

// What one run leaves behind: its return status and everything it printed to the console.
struct Result {
  int status;
  std::string out;
};

// The record set comes from the caller, so several runs can share one set and any leftovers show
// up in later conversions.
Result run_on(MemorySystem& memory, RecordSet& rs, std::vector<const char*> args,
              test::FakeDisk& disk) {
  // The program name goes in as argv[0], so {"old.res", "new.res"} reaches run() as argc 3.
  args.insert(args.begin(), "mivlo");
  StringStream console;
  System system{console, disk, memory.files()};
  const int status = run(static_cast<int>(args.size()), args.data(), system, rs);
  return {status, console.out};
}

// On a system that knows old.res and new.res, neither of which exists.
Result run_with(std::vector<const char*> args, test::FakeDisk& disk) {
  MemorySystem memory({"old.res", "new.res"});
  // Each call gets a fresh set, so no earlier conversion leaves anything in it.
  auto rs = std::make_unique<RecordSet>();
  return run_on(memory, *rs, args, disk);
}

// Printed only for a single exact "/?" argument. The two parts are joined by CRLF with no line end
// after them.
const char kHelp[] =
    "Mivlo oldres newres\r\n  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.";
const char kUsage[] = "Usage:  Mivlo oldres newres";

// Only a lone, exact "/?" prints the help text. Anything else gives the usage line: no argument,
// extra spaces, another mark, a repeated mark, or three arguments. Each case returns status 1
// before any drive is tested.
TEST(Run, CommandLinesThatConvertNothing) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  } cases[] = {
      {{}, kUsage},
      {{"/?"}, kHelp},
      {{"/h"}, kUsage},
      {{"-?"}, kUsage},
      {{"/? "}, kUsage},
      {{" /?"}, kUsage},
      {{"/?x"}, kUsage},
      {{"//?"}, kUsage},
      {{"?"}, kUsage},
      {{"/?", "/?", "/?"}, kUsage},
      {{"a", "b", "c"}, kUsage},
  };
  for (const Case& c : cases) {
    test::FakeDisk disk;
    const Result r = run_with(c.args, disk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_TRUE(disk.calls.empty()) << "no drive is tested";
  }
}

// With two arguments, "/?" is no longer a help mark. It is taken as the old file's path and fails
// as a filename.
TEST(Run, HelpMarkAsFirstOfTwoArgumentsIsAPath) {
  test::FakeDisk disk;
  disk.current = 2;
  const Result r = run_with({"/?", "/nonexistent/dir/new.res"}, disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Old File: Invalid Filename and/or Pathname.");
}

// Each script gives the same status to four attempts, so every retry fails the same way. The text
// after "Old File:" follows that status, and the last case shows an unnamed status as "Other
// error" with its number.
TEST(Run, DriveTestFailuresNameTheFile) {
  struct Case {
    const char* old_path;
    const char* new_path;
    std::deque<std::uint8_t> statuses;
    const char* expected;
  } cases[] = {
      {"A:OLD.RES", "x", {0x80, 0x80, 0x80, 0x80}, "Old File: No diskette in drive."},
      {"b:OLD.RES", "x", {1, 1, 1, 1}, "Old File: Other error (1: 1)."},
      {"1:X", "x", {0xAA, 0xAA, 0xAA, 0xAA}, "Old File: Drive not ready."},
  };
  for (const Case& c : cases) {
    test::FakeDisk disk;
    disk.current = 2;
    // The fake disk hands out the scripted statuses in order, one per drive call.
    disk.script = c.statuses;
    const Result r = run_with({c.old_path, c.new_path}, disk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST(Run, ConvertsAndReportsTheWritersDriveTest) {
  MemorySystem memory({"old.res", "new.res", "B:NEW.RES"});
  memory.put("old.res", V1Fixture().record(Section::employer, 1, "ACME").bytes());
  auto rs = std::make_unique<RecordSet>();

  test::FakeDisk disk;
  disk.current = 2;
  Result r = run_on(memory, *rs, {"old.res", "new.res"}, disk);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(memory.content("new.res"));
  // 468 bytes come before the records, plus one 592-byte record for the single employer record in
  // slot 1.
  EXPECT_EQ(memory.content("new.res")->size(), 468u + 592);

  // Read test passes, the write test's write fails four times: write protected.
  test::FakeDisk protected_disk;
  protected_disk.current = 2;
  protected_disk.script = {0, 0, 3, 3, 3, 3};
  // Memory and record set are reused from the first run, so this run starts on a set that has
  // already converted once. B:NEW.RES is a known name, but the failed write test stops the run
  // before it exists.
  r = run_on(memory, *rs, {"old.res", "B:NEW.RES"}, protected_disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "New File Diskette is write protected.");
  EXPECT_FALSE(memory.content("B:NEW.RES")) << "nothing is created";
}

// The old file must be read completely before the target replaces it. Otherwise the result could
// not equal the bytes of a conversion of the same fixture.
TEST(Run, SameNameForBothFilesReplacesTheOldFileWithItsNewForm) {
  MemorySystem memory({"resume.res"});
  const V1Fixture fixture = V1Fixture::all_slots_filled();
  memory.put("resume.res", fixture.bytes());
  auto rs = std::make_unique<RecordSet>();
  test::FakeDisk disk;
  disk.current = 2;
  const Result r = run_on(memory, *rs, {"resume.res", "resume.res"}, disk);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(memory.content("resume.res"), test::v2_bytes(*test::converted_set(fixture)));
}

TEST(Run, TargetInAMissingDirectoryLeavesNothing) {
  MemorySystem memory({"old.res"});
  memory.put("old.res", V1Fixture().bytes());
  auto rs = std::make_unique<RecordSet>();
  test::FakeDisk disk;
  disk.current = 2;
  // Only old.res is known to the memory system, so the target's directory cannot be found.
  const Result r = run_on(memory, *rs, {"old.res", "no/such/dir/new.res"}, disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "New File: Invalid Pathname.");
}

// How far two outputs differ: the count of differing bytes and the first of them.
std::string difference(const Bytes& got, const Bytes& fresh) {
  if (got == fresh) return "";
  std::size_t wrong = 0;
  // This starts at the common length, so a pure size difference is reported where the shorter
  // output ends.
  std::size_t first = std::min(got.size(), fresh.size());
  for (std::size_t i = 0; i < std::min(got.size(), fresh.size()); ++i) {
    if (got[i] == fresh[i]) continue;
    // i only grows, so the first mismatch sets this and later ones leave it unchanged.
    first = std::min(first, i);
    ++wrong;
  }
  return std::to_string(wrong) + " wrong bytes of " + std::to_string(fresh.size()) +
         " (first at offset " + std::to_string(first) + "), sizes " + std::to_string(got.size()) +
         " and " + std::to_string(fresh.size());
}

// Version-1 files that leave something behind in a record set, or show what was left: full texts
// and flags, short ones whose NUL comes early, every text and flag empty, and every slot of
// every section filled.
std::vector<std::pair<std::string, Bytes>> leftover_files() {
  // 'Y' fills every header byte from offset 13 to the end.
  const std::string full_flags(kV1HeaderSize - 13, 'Y');
  V1Fixture full = V1Fixture::all_slots_filled();
  full.header_bytes(13, full_flags).general_bytes(0, std::string(kV1GeneralSize, 'W'));
  // Slots run from 1 to kSlots - 1, so every military slot gets a record keyed "WIDE" along with
  // texts at offsets 28, 32 and 68.
  for (int slot = 1; slot < kSlots; ++slot) {
    full.record(Section::military, static_cast<std::uint8_t>(slot), "WIDE");
    full.text(28, "ABC").text(32, std::string(35, 'x')).text(68, std::string(40, 'y'));
  }
  V1Fixture short_texts;
  // The explicit lengths keep the embedded NULs. The pointer-only constructor would stop at the
  // first NUL.
  short_texts.header_bytes(13, std::string("\0\0N", 4)).general_bytes(14, std::string("AB\0", 3));
  short_texts.general_bytes(171, std::string("Q\0", 2));
  short_texts.record(Section::military, 1, "M1").text(28, std::string("X\0", 2));
  short_texts.record(Section::military, 2, "M2").text(2, std::string("short\0", 6));
  V1Fixture no_texts;
  no_texts.header_bytes(13, std::string(kV1HeaderSize - 13, '\0'));
  no_texts.general_bytes(0, std::string(kV1GeneralSize, '\0'));
  return {{"empty", V1Fixture().bytes()},
          {"no texts", no_texts.bytes()},
          {"full", full.bytes()},
          {"short texts", short_texts.bytes()},
          {"all slots", V1Fixture::all_slots_filled().bytes()}};
}

// A conversion on a set that converted another file before gives the bytes of a fresh run: as
// run() gives them, and as a host without paths gets them from the files it opened.
TEST(Run, EveryConversionOnOneSetGivesTheBytesOfAFreshRun) {
  const auto files = leftover_files();
  test::FakeDisk disk;
  disk.current = 2;
  // New memory and a new set on each call make this the reference output. It is empty if no
  // new.res was written.
  auto fresh_output = [&](const Bytes& v1) {
    MemorySystem memory({"old.res", "new.res"});
    memory.put("old.res", v1);
    auto rs = std::make_unique<RecordSet>();
    EXPECT_EQ(run_on(memory, *rs, {"old.res", "new.res"}, disk).status, 0);
    return memory.content("new.res").value_or(Bytes{});
  };

  // Every ordered pair of two different files, so with five files there are twenty pairs.
  for (const auto& [first_name, first] : files) {
    for (const auto& [second_name, second] : files) {
      if (first_name == second_name) continue;
      const std::string pair = first_name + ", then " + second_name;
      const Bytes fresh_first = fresh_output(first);
      const Bytes fresh_second = fresh_output(second);

      MemorySystem memory({"a.res", "b.res", "a2.res", "b2.res"});
      memory.put("a.res", first);
      memory.put("b.res", second);
      // One set serves both run() calls and the convert_opened() calls below, so every conversion
      // after the first meets leftovers.
      auto rs = std::make_unique<RecordSet>();
      EXPECT_EQ(run_on(memory, *rs, {"a.res", "a2.res"}, disk).status, 0) << pair;
      EXPECT_EQ(run_on(memory, *rs, {"b.res", "b2.res"}, disk).status, 0) << pair;
      EXPECT_EQ(difference(memory.content("a2.res").value_or(Bytes{}), fresh_first), "") << pair;
      EXPECT_EQ(difference(memory.content("b2.res").value_or(Bytes{}), fresh_second), "")
          << "run(), " << pair;

      // Both files are converted once more through handles opened directly. Only b2.res is
      // compared afterwards, since by then the set has seen a, b and a again.
      Files& opened = memory.files();
      for (const char* name : {"a", "b"}) {
        const std::string target = std::string(name) + "2.res";
        OldFile* old = opened.open_old((std::string(name) + ".res").c_str());
        Target* out = opened.open_target(target.c_str(), FileIdentity{}, 0);
        ASSERT_TRUE(old != nullptr && out != nullptr);
        EXPECT_EQ(convert_opened(*old, *out, *rs), Failure::none) << pair;
      }
      EXPECT_EQ(difference(memory.content("b2.res").value_or(Bytes{}), fresh_second), "")
          << "convert_opened(), " << pair;
    }
  }
}

// A 200-byte cut ends inside the general record, which starts after the 109-byte header. The
// expected failure is therefore read_general.
TEST(Run, ConvertOpenedGivesUpTheTargetWhenReadingFails) {
  MemorySystem memory({"old.res", "new.res"});
  memory.put("old.res", V1Fixture().cut(200).bytes());
  memory.put("new.res", test::to_bytes("an earlier version-2 file"));
  auto rs = std::make_unique<RecordSet>();
  OldFile* old = memory.files().open_old("old.res");
  Target* target = memory.files().open_target("new.res", FileIdentity{}, 0);
  ASSERT_TRUE(old != nullptr && target != nullptr);
  EXPECT_EQ(convert_opened(*old, *target, *rs), Failure::read_general);
  // The earlier target content survives because nothing is written when reading fails.
  EXPECT_EQ(memory.content("new.res"), test::to_bytes("an earlier version-2 file"));
}

// The drive text fills its whole array with no NUL. The result shows that only kDriveMessageSize
// bytes are copied and the message is still terminated.
TEST(FormatFailure, DriveTextWithoutNulStaysInsideTheMessage) {
  Outcome outcome;
  outcome.failure = Failure::old_drive;
  std::memset(outcome.drive_message, 'x', sizeof outcome.drive_message);
  char message[kMessageCapacity];
  // 10 is the length of "Old File: ", which is followed by every drive-text byte.
  EXPECT_EQ(format_failure(outcome, message), 10u + kDriveMessageSize);
  EXPECT_EQ(std::string(message), "Old File: " + std::string(kDriveMessageSize, 'x'));
}

}  // namespace
}  // namespace mivlo
