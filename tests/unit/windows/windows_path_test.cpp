// Names between UTF-8 and UTF-16 on Windows: every UTF-16 name comes back unchanged, lone
// surrogates included; bytes that are no such text are refused, never guessed at.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/path.h"

namespace mivlo {
namespace {

TEST(WindowsPath, EveryWideNameRoundTrips) {
  const std::wstring names[] = {
      L"new.res",
      L"\u5c65\u6b74\u66f8.res",                   // Japanese
      L"nouv\u00e9.res",                           // accented
      L"\uff4e\uff45\uff57.res",                   // fullwidth letters
      L"\U0001F4C4.res",                           // a surrogate pair
      std::wstring(1, wchar_t(0xD800)) + L".res",  // a lone high surrogate
      L"x" + std::wstring(1, wchar_t(0xDFFF)),     // a lone low surrogate
  };
  for (const std::wstring& name : names) {
    char utf8[64];
    wchar_t back[64];
    ASSERT_TRUE(wide_to_utf8(name.c_str(), name.size(), utf8, sizeof utf8));
    ASSERT_TRUE(utf8_to_wide(utf8, back, 64));
    EXPECT_EQ(std::wstring(back), name);
  }
}

TEST(WindowsPath, UtfEightOfKnownNames) {
  char utf8[32];
  const std::wstring fullwidth = L"\uff0f\uff1f";  // the fullwidth "/?"
  ASSERT_TRUE(wide_to_utf8(fullwidth.c_str(), fullwidth.size(), utf8, sizeof utf8));
  EXPECT_EQ(std::string(utf8), "\xEF\xBC\x8F\xEF\xBC\x9F");
}

TEST(WindowsPath, BytesThatAreNoTextAreRefused) {
  const char* const bad[] = {
      "\x80",              // a continuation byte alone
      "\xC0\xAF",          // an overlong "/"
      "\xE0\x80\xAF",      // an overlong "/" in three bytes
      "\xE3\x81",          // cut inside a character
      "\xF5\x80\x80\x80",  // beyond Unicode
      "\xFF",
  };
  for (const char* text : bad) {
    wchar_t out[16];
    EXPECT_FALSE(utf8_to_wide(text, out, 16)) << text;
  }
}

TEST(WindowsPath, TextThatDoesNotFitIsRefused) {
  char utf8[4];
  EXPECT_FALSE(wide_to_utf8(L"abcd", 4, utf8, sizeof utf8));
  wchar_t wide[4];
  EXPECT_FALSE(utf8_to_wide("abcd", wide, 4));
}

// The program name is skipped as Windows reads it; what follows, blanks included, is the tail.
TEST(WindowsPath, CommandTailFollowsTheProgramName) {
  const struct {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"mivlo.exe a b", L" a b"},
      {L"\"C:\\Program Files\\mivlo.exe\" a", L" a"},
      {L"\"C:\\x y\\mivlo.exe\"a", L"a"},
      {L"mivlo\ta", L"\ta"},
      {L"mivlo", L""},
      {L"\"unclosed a b", L""},
  };
  for (const auto& c : cases) EXPECT_STREQ(command_tail(c.line), c.tail) << c.line;
}

}  // namespace
}  // namespace mivlo
