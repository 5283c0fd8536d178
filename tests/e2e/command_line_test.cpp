// The command line: help, usage, and arguments that are not a conversion request. Every case
// runs beside a valid version-1 file and an existing target, which must stay as they are.
#include <ostream>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace mivlo::e2e {
namespace {

constexpr char kHelp[] =
    "Mivlo oldres newres\r\n"
    "  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.";
constexpr char kUsage[] = "Usage:  Mivlo oldres newres";

struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  std::string out;
};

void PrintTo(const CommandLine& c, std::ostream* os) {
  *os << c.name;
}

const CommandLine kCommandLines[] = {
    {"NoArguments", {}, kUsage},
    {"Help", {"/?"}, kHelp},
    {"DashQuestion", {"-?"}, kUsage},
    {"SlashH", {"/h"}, kUsage},
    {"TrailingBlank", {"/? "}, kUsage},
    {"LeadingBlank", {" /?"}, kUsage},
    {"CharacterAdded", {"/?x"}, kUsage},
    {"DoubleSlash", {"//?"}, kUsage},
    {"OnePath", {"old.res"}, kUsage},
    {"EmptyArgument", {""}, kUsage},
    {"ThreeArguments", {"old.res", "new.res", "extra"}, kUsage},
    // With two arguments "/?" is a path like any other.
    {"HelpAsOldPath", {"/?", "new.res"}, "Old File: Invalid Filename and/or Pathname."},
};

class CommandLineTest : public InTempDir<::testing::TestWithParam<CommandLine>> {};

TEST_P(CommandLineTest, PrintsExactTextAndTouchesNoFile) {
  test::V1Fixture().record(Section::objective, 1, "KEY").write(at("old.res"));
  write_bytes(at("new.res"), test::to_bytes("previous content"));
  const auto before = snapshot(dir_.path());

  const RunResult result = run(GetParam().args);

  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(snapshot(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivlo::e2e
