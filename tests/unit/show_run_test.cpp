// mivlo-show run in-process over streams and a file that a test fails at will: every way its
// output or its reading can fail gives status 1 and one line that says whether what was
// printed is incomplete; names come out as one line of valid UTF-8; files too short to tell
// their version are refused with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "show/layout.h"
#include "show/show.h"
#include "show/shown_file.h"
#include "support/conversion.h"
#include "support/string_stream.h"
#include "support/two_readings.h"
#include "support/v1_fixture.h"

namespace mivlo::show {
namespace {

using test::Bytes;
using test::StringStream;
using test::V1Fixture;

// The file's bytes under any name, handed out in pieces of at most 64 KB; a read at
// `fail_at` or beyond fails.
class TestFile final : public OldFile {
 public:
  std::ptrdiff_t read(void* data, std::size_t size) override {
    if (at >= fail_at) return -1;
    std::size_t n = bytes.size() - at;
    n = n < size ? n : size;
    n = n < 65536 ? n : 65536;
    if (n > 0) std::memcpy(data, bytes.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  void close() override {}
  bool read_ahead() const override { return true; }
  FileIdentity identity() const override { return {}; }

  Bytes bytes;
  std::size_t fail_at = SIZE_MAX;
  std::size_t at = 0;  // where the next read begins
};

class TestFiles final : public Files {
 public:
  OldFile* open_old(const char*) override {
    file.at = 0;
    return exists ? &file : nullptr;
  }
  Target* open_target(const char*, const FileIdentity&, std::size_t) override { return nullptr; }

  TestFile file;
  bool exists = true;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<const char*> args, TestFiles& files, int out_fails_from = -1) {
  args.insert(args.begin(), "mivlo-show");
  StringStream out(out_fails_from);
  StringStream err;
  ShowSystem system{out, err, files};
  const int status = run_show(static_cast<int>(args.size()), args.data(), system);
  return {status, out.out, err.out};
}

TEST(ShowRun, OutputThatCannotBeWrittenGivesStatus1AndOneLine) {
  TestFiles files;
  files.file.bytes = V1Fixture().bytes();
  const std::string refused = "mivlo-show: cannot write to standard output\n";
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--help"}, {"-h"}, {"--version"}, {"old.res"}, {"--json", "old.res"}}) {
    const Outcome r = run(args, files, 0);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_EQ(r.err, refused) << args.back();
  }
  EXPECT_EQ(run({"-h"}, files).out, run({"--help"}, files).out);
  EXPECT_EQ(run({"-h"}, files).status, 0);
}

// The largest file the views hold in memory, then bytes they read as they go: a read that fails
// among those leaves the view unfinished.
TEST(ShowRun, ReadErrorAfterOutputBeganSaysWhatWasPrintedIsIncomplete) {
  TestFiles files;
  files.file.bytes = V1Fixture().trailer(std::string(3 * kV1MaxSize, 'T')).bytes();
  files.file.fail_at = kV1MaxSize + 65536;
  // The JSON has written the first of the bytes after the last record: the rest is cut off.
  const Outcome json = run({"--json", "big.res"}, files);
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err,
            "mivlo-show: big.res: cannot be read to its end: what was printed is "
            "incomplete\n");
  EXPECT_NE(json.out, "");
  EXPECT_EQ(json.out.find("\"file_size\""), std::string::npos) << "nothing after the failure";
  // The text counts those bytes before it prints them: nothing was printed.
  const Outcome text = run({"big.res"}, files);
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "mivlo-show: big.res: cannot be read to its end\n");
  EXPECT_EQ(text.out, "");
  // A reader that went away after the first of many writes.
  files.file.fail_at = SIZE_MAX;
  const Outcome cut = run({"--json", "big.res"}, files, 1);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err,
            "mivlo-show: cannot write to standard output: what was printed is "
            "incomplete\n");
}

// A name is shown as its bytes are: control bytes, the controls of U+0080 to U+009F and bytes
// that are no UTF-8 as \xHH, so that a message stays one line and a terminal obeys nothing.
TEST(ShowRun, NamesAreOneLineOfValidUtf8) {
  TestFiles files;
  files.exists = false;
  struct Case {
    const char* name;
    const char* shown;
  } const cases[] = {
      {"two\nlines.res", "two\\x0Alines.res"},
      {"\x1B[2J\x1B]0;title\x07.res", "\\x1B[2J\\x1B]0;title\\x07.res"},
      {"latin1-\xE9t\xE9.res", "latin1-\\xE9t\\xE9.res"},
      {"csi-\xC2\x9B"
       "31m.res",
       "csi-\\xC2\\x9B31m.res"},
      {"r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84.res",
       "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84.res"},
      {"overlong-\xC0\xAF-\xE0\x80\xAF.res", "overlong-\\xC0\\xAF-\\xE0\\x80\\xAF.res"},
      {"surrogate-\xED\xA0\x80.res", "surrogate-\\xED\\xA0\\x80.res"},
      {"cut-\xE2\x82", "cut-\\xE2\\x82"},
      {"del\x7F", "del\\x7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({"--", c.name}, files).err,
              std::string("mivlo-show: ") + c.shown +
                  ": cannot be opened: it is missing, unreadable or a directory\n");
  }
  EXPECT_EQ(run({"-x\ny"}, files).err,
            "mivlo-show: unknown option '-x\\x0Ay'\n"
            "mivlo-show: usage: mivlo-show [--json] FILE (mivlo-show --help tells more)\n");
  // The text's first line names the file the same way.
  files.exists = true;
  files.file.bytes = V1Fixture().bytes();
  const Outcome shown = run({"a\nb.res"}, files);
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "a\\x0Ab.res: a version-1 résumé file");
}

// Fewer than seven bytes cannot tell their version: one line, nothing on standard output.
TEST(ShowRun, FilesTooShortToTellTheirVersionAreRefused) {
  struct Case {
    std::string bytes;
    const char* line;
  } const cases[] = {
      {"", "mivlo-show: f.res: is empty: no résumé file\n"},
      {"RES", "mivlo-show: f.res: has only 3 bytes, too few to tell its version\n"},
      {"R", "mivlo-show: f.res: has only 1 byte, too few to tell its version\n"},
      {"RESUM\x90", "mivlo-show: f.res: has only 6 bytes, too few to tell its version\n"},
      {"RESUMES",
       "mivlo-show: f.res: is no résumé file: it does not begin with either "
       "signature\n"},
  };
  for (const Case& c : cases) {
    TestFiles files;
    files.file.bytes = test::to_bytes(c.bytes);
    for (const char* json : {"--json", "--"}) {
      const Outcome r = run({json, "f.res"}, files);
      EXPECT_EQ(r.status, 1) << c.line;
      EXPECT_EQ(r.out, "") << c.line;
      EXPECT_EQ(r.err, c.line);
    }
  }
}

// Where the records of a version-2 file could be others, both views say so before any record:
// two reference records that read as well as three high-school and two college records.
TEST(ShowRun, UncertainReadingIsToldAtTheTop) {
  Bytes v2 = test::v2_read_two_ways();
  TestFiles files;
  files.file.bytes = v2;
  const Outcome text = run({"v2.res"}, files);
  EXPECT_EQ(text.status, 0);
  const std::size_t second = text.out.find('\n') + 1;
  EXPECT_EQ(text.out.substr(second, text.out.find('\n', second) - second),
            "note: uncertain: the bytes after the general record can also be read as other "
            "records, as many as these or also using up every byte, so the records below may "
            "not be those the file holds");
  const Outcome json = run({"--json", "v2.res"}, files);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\n  \"schema\": 1,\n  \"version\": 2,\n  \"uncertain\": true,\n", 0),
            0u);
}

}  // namespace
}  // namespace mivlo::show
