// mivlo-show as its users meet it: what it prints for the bundled sample, for a file with every
// kind of dropped record, for a file cut short and for a version-2 file made by mivlo (compared
// with the files in tests/show/; MIVLO_UPDATE_GOLDEN=1 writes them anew), its messages and exit
// statuses, and that it never changes what it reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/child_process.h"
#include "e2e/show_process.h"

namespace mivlo::e2e {
namespace {

using test::V1Fixture;

const std::string kSource = MIVLO_SOURCE_DIR;

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output against tests/show/NAME; written there instead when MIVLO_UPDATE_GOLDEN is set.
void expect_golden(const std::string& output, const std::string& name) {
  const std::string path = kSource + "/tests/show/" + name;
  const char* update = std::getenv("MIVLO_UPDATE_GOLDEN");
  if (update != nullptr && *update != '\0') {
    std::ofstream(path, std::ios::binary) << output;
    return;
  }
  EXPECT_EQ(output, text_of(path)) << "differs from " << path;
}

// Every way the conversion drops a record, texts of every sort, and bytes after the last
// record.
V1Fixture every_drop() {
  V1Fixture f;
  f.header_bytes(17, "Y").header_bytes(25, "N");
  f.general_bytes(14, "Ren\x82 Fa\x87on, \"Bo\" \\ Sons").general_bytes(55, "  two leading blanks");
  f.general_bytes(101, std::string("Tab\there\0bytes after the NUL", 29));
  f.general_bytes(147, "\xC9\xCD\xCD\xBB \xE1\xE0\xF1 \xFF");
  f.record(Section::objective, 3, "OBJ FIRST").text(0, "Replaced by a later record");
  f.record(Section::objective, 0, "OBJ ZERO").text(0, "Slot byte 0 names no slot");
  f.record(Section::objective, 12, "OBJ TWELVE").text(0, "Slot byte 12 names no slot");
  f.record(Section::objective, 2, "").text(0, "Blank key: the slot stays empty");
  f.record(Section::objective, 3, "OBJ LAST").text(0, "Kept in slot 3");
  f.record(Section::high_school, 255, "HS").text(2, "Slot byte 255");
  f.record(Section::military, 4, "MIL").text(2, "ABCDEFGHIJKLMNOPQRSTUVWXY").text(28, "SGT");
  f.record(Section::employer, 1, std::string("\0EMP", 4)).text(10, "A NUL in the key: kept");
  f.record_byte(0, 0x10).record_byte(1, 0x27).record_byte(4, 0xFF).record_byte(5, 0xFF);
  f.record(Section::reference, 9, "REF").text(6, "Alex Referee").record_byte(289, 0xA5);
  f.trailer("END\r\n");
  return f;
}

class ShowOutput : public ::testing::Test {
 protected:
  ShowRun show(const std::vector<std::string>& args) { return run_show(args, dir_.path()); }
  std::string at(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
};

TEST_F(ShowOutput, TextAndJsonOfTheSampleAndNothingChanged) {
  test::write_bytes(at("sample-v1.res"), read_bytes(kSource + "/examples/sample-v1.res"));
  const auto before = snapshot(dir_.path());
  const ShowRun text = show({"sample-v1.res"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  expect_golden(text.out, "sample.txt");
  const ShowRun json = show({"--json", "sample-v1.res"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  expect_golden(json.out, "sample.json");
  EXPECT_EQ(snapshot(dir_.path()), before) << "the file it reads is left as it was";
}

TEST_F(ShowOutput, EveryKindOfDroppedRecordAndItsVersion2Form) {
  every_drop().write(at("drops.res"));
  const ShowRun v1 = show({"drops.res"});
  EXPECT_EQ(v1.status, 0);
  EXPECT_EQ(v1.err, "");
  expect_golden(v1.out, "drops.txt");

  ASSERT_EQ(run_mivlo({"drops.res", "converted.res"}, RunOptions().in(dir_.path())).status, 0);
  const ShowRun v2 = show({"converted.res"});
  EXPECT_EQ(v2.status, 0);
  EXPECT_EQ(v2.err, "");
  expect_golden(v2.out, "converted.txt");
}

// What could be read, then one line that names the record, on standard error; status 1.
TEST_F(ShowOutput, CutFileShowsWhatCouldBeReadAndNamesTheRecord) {
  const Bytes sample = read_bytes(kSource + "/examples/sample-v1.res");
  test::write_bytes(at("cut.res"), Bytes(sample.begin(), sample.begin() + 1000));
  const ShowRun text = show({"cut.res"});
  EXPECT_EQ(text.status, 1);
  expect_golden(text.out, "cut.txt");
  const std::string line =
      "mivlo-show: cut.res: Error reading employer record 1 of 2: 208 of its 592 bytes remain, "
      "1266 bytes are missing\n";
  EXPECT_EQ(text.err, line);
  const ShowRun json = show({"--json", "cut.res"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, line);
  // What mivlo says about the same file is what the conversion line quotes.
  const RunResult mivlo = run_mivlo({"cut.res", "new.res"}, RunOptions().in(dir_.path()));
  EXPECT_EQ(mivlo.out, "Error reading employer record.");
  EXPECT_NE(text.out.find("mivlo refuses the file: " + mivlo.out + "\n"), std::string::npos);
}

TEST_F(ShowOutput, FilesItCannotShowGiveOneLineAndStatus1) {
  test::write_bytes(at("notes.txt"), test::to_bytes("RESUME of a person\n"));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } const cases[] = {
      {{"notes.txt"},
       "mivlo-show: notes.txt: is no résumé file: it does not begin with either signature\n"},
      {{"--json", "missing.res"},
       "mivlo-show: missing.res: cannot be opened: it is missing, unreadable or a directory\n"},
      {{"."}, "mivlo-show: .: cannot be opened: it is missing, unreadable or a directory\n"},
  };
  for (const Case& c : cases) {
    const ShowRun run = show(c.args);
    EXPECT_EQ(run.status, 1) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
    EXPECT_EQ(run.err, c.line);
  }
}

TEST_F(ShowOutput, HelpVersionAndCommandLinesItDoesNotTake) {
  const ShowRun help = show({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mivlo-show [--json] FILE\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(show({"-h"}).out, help.out);
  const ShowRun version = show({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "mivlo-show " MIVLO_VERSION "\n");
  EXPECT_EQ(version.err, "");

  const std::string usage =
      "mivlo-show: usage: mivlo-show [--json] FILE (mivlo-show --help tells more)\n";
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } const cases[] = {
      {{}, "mivlo-show: no file was named: name the file to show\n"},
      {{"a.res", "b.res"},
       "mivlo-show: more than one file was named: it shows one file at a time\n"},
      {{"-j", "a.res"}, "mivlo-show: unknown option '-j'\n"},
      {{"--json=yes", "a.res"}, "mivlo-show: unknown option '--json=yes'\n"},
  };
  for (const Case& c : cases) {
    const ShowRun run = show(c.args);
    EXPECT_EQ(run.status, 2) << c.first_line;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.first_line + usage);
  }
  // After "--" a name that looks like an option is a file's.
  EXPECT_EQ(show({"--", "--json"}).err,
            "mivlo-show: --json: cannot be opened: it is missing, unreadable or a directory\n");
}

// A full device, and a pipe whose reader has gone (as after `| head -c1`): status 1 and one
// line, never an end by a signal with no word.
TEST_F(ShowOutput, FailedWriteToStandardOutputIsAnError) {
  if (windows_build_under_test()) GTEST_SKIP() << "/dev/full and SIGPIPE are POSIX's";
  test::write_bytes(at("sample-v1.res"), read_bytes(kSource + "/examples/sample-v1.res"));
  for (const char* output : {"/dev/full", kClosedPipe}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"sample-v1.res"}, {"--json", "sample-v1.res"}, {"--help"}, {"--version"}}) {
      const ShowRun run = run_show(args, dir_.path(), output);
      EXPECT_EQ(run.status, 1) << output << " " << args[0];
      EXPECT_EQ(run.err, "mivlo-show: cannot write to standard output\n") << output;
    }
  }
}

}  // namespace
}  // namespace mivlo::e2e
