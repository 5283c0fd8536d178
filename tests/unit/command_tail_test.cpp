/*
 * Tests split_command_tail, which splits a command tail into argv entries after the program name
 * and writes the argument text into caller storage. The split helper places eight guard bytes
 * right after the storage it hands over, so any write past the stated size shows up. The
 * parameterized cases cover separator runs, quoting, backslashes before quotes and an end at CR or
 * NUL, each in storage of exactly the tail's length plus one. Two further tests show that one byte
 * less returns -1 without overrunning, and that the count includes arguments for which argv has no
 * room.
 */
#include "main/command_tail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mivlo {
namespace {

// Filler for the bytes after the storage; finding any other value there means the split wrote past
// storage_size.
constexpr char kGuard = '\x5A';
constexpr int kGuardBytes = 8;

// The bytes of the tail up to its first CR or NUL.
std::size_t tail_length(const char* tail) {
  // strcspn stops at the first '\r' or at the string's own terminator. For "EndsAtCr" that gives
  // 15, the length of "old.res new.res".
  return std::strcspn(tail, "\r");
}

struct Split {
  int count;
  std::vector<std::string> args;  // without the program name
  bool guard_intact;
};

// Splits into a storage of exactly `storage_size` bytes, followed by guard bytes that must stay
// untouched.
Split split(const char* tail, std::size_t storage_size) {
  std::vector<char> storage(storage_size + kGuardBytes, kGuard);
  const char* argv[16] = {};
  Split result{};
  // argv has room for 16 entries; the return value counts the program name, or is -1 when the
  // storage is too small.
  result.count = split_command_tail(tail, "MIVLO", storage.data(), storage_size, argv, 16);
  result.guard_intact = true;
  for (int i = 0; i < kGuardBytes; ++i) {
    if (storage[storage_size + i] != kGuard) result.guard_intact = false;
  }
  if (result.count >= 1) {
    EXPECT_STREQ(argv[0], "MIVLO");
    // The `i < 16` bound stops the loop from reading past argv when the count is larger than the
    // room argv has.
    for (int i = 1; i < result.count && i < 16; ++i) result.args.emplace_back(argv[i]);
  }
  return result;
}

struct TailCase {
  const char* name;
  const char* tail;
  std::vector<std::string> args;
};

class CommandTailTest : public testing::TestWithParam<TailCase> {};

// Every case runs in the smallest storage the bound promises: the tail's length + 1.
TEST_P(CommandTailTest, SplitsInMinimalStorage) {
  const TailCase& c = GetParam();
  // For "a b" this is 4 bytes, enough for "a", NUL, "b", NUL; OneByteShortOfTheBoundFails shows
  // that 3 bytes are refused.
  const Split s = split(c.tail, tail_length(c.tail) + 1);
  EXPECT_EQ(s.count, static_cast<int>(c.args.size()) + 1);
  EXPECT_EQ(s.args, c.args);
  EXPECT_TRUE(s.guard_intact);
}

// A run of backslashes is halved only when a quote follows it, and an odd run also yields a
// literal quote. For a\\"b c" two backslashes give one, and the quote opens quoting, so the result
// is one argument a\b c. Backslashes with no quote after them are kept as they are (A:\\NEW.RES).
// CR ends the tail even inside quotes.
const TailCase kCases[] = {
    {"Empty", "", {}},
    {"OnlyBlanksAndTabs", " \t  \t", {}},
    {"OneArgument", "OLD.RES", {"OLD.RES"}},
    {"MixedSeparatorRuns", "a\tb \t c  \t\td", {"a", "b", "c", "d"}},
    {"LeadingAndTrailingRuns", " \t old.res new.res \t ", {"old.res", "new.res"}},
    {"QuotedBlanks", "\"my old.res\" \"new\tfile\"", {"my old.res", "new\tfile"}},
    {"QuotesMidArgument", "a\"b c\"d", {"ab cd"}},
    {"EmptyQuotedAlone", "\"\"", {""}},
    {"EmptyQuotedThenArgument", "\"\" x", {"", "x"}},
    {"EmptyQuotedBetween", "a \"\" b", {"a", "", "b"}},
    {"EmptyQuotesInsideText", "a\"\"b", {"ab"}},
    {"QuotedHelp", "\"/?\"", {"/?"}},
    {"OneBackslashQuote", "a\\\"b c", {"a\"b", "c"}},
    {"TwoBackslashesQuote", "a\\\\\"b c\"", {"a\\b c"}},
    {"ThreeBackslashesQuote", "a\\\\\\\"b c", {"a\\\"b", "c"}},
    {"FourBackslashesQuote", "a\\\\\\\\\"b c\"", {"a\\\\b c"}},
    {"PathBackslashes", "C:\\DATA\\OLD.RES A:\\\\NEW.RES", {"C:\\DATA\\OLD.RES", "A:\\\\NEW.RES"}},
    {"TrailingBackslash", "A:\\ B:\\", {"A:\\", "B:\\"}},
    {"EndsAtCr", "old.res new.res\rignored \"text", {"old.res", "new.res"}},
    {"EndsAtNul", "old.res\0new.res", {"old.res"}},
    {"EndsAtCrInsideQuote", "\"a b\rc d\"", {"a b"}},
    {"UnterminatedQuote", "x \"old file.res", {"x", "old file.res"}},
};

INSTANTIATE_TEST_SUITE_P(Tails, CommandTailTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TailCase>& info) {
                           // Each case's name becomes the test name, so names must be unique
                           // identifiers.
                           return std::string(info.param.name);
                         });

TEST(CommandTailStorageTest, OneByteShortOfTheBoundFails) {
  for (const char* tail : {"OLD.RES", "a b", "C:\\DATA\\OLD.RES"}) {
    SCOPED_TRACE(tail);
    const Split s = split(tail, tail_length(tail));
    EXPECT_EQ(s.count, -1);
    EXPECT_TRUE(s.guard_intact);
  }
}

TEST(CommandTailStorageTest, CountsArgumentsBeyondArgvRoom) {
  char storage[32];
  const char* argv[3] = {nullptr, nullptr, nullptr};
  const char* sentinel = "untouched";
  argv[2] = sentinel;
  // "a b c d" gives 5 (MIVLO plus four arguments), but argv has room for 2. Only argv[0] and
  // argv[1] are filled, and the sentinel shows argv[2] is never written.
  EXPECT_EQ(split_command_tail("a b c d", "MIVLO", storage, sizeof storage, argv, 2), 5);
  EXPECT_STREQ(argv[0], "MIVLO");
  EXPECT_STREQ(argv[1], "a");
  EXPECT_EQ(argv[2], sentinel);
}

}  // namespace
}  // namespace mivlo
