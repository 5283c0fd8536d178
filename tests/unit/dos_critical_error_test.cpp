// What MIVLO.COM answers DOS on a critical error, for the DOS versions that no emulator here
// runs for real: Fail only where DOS has it (3.1 and later) and the error allows it; otherwise
// the handler fails the call itself. Never Ignore, Retry or Abort, whatever the error allows.
#include <gtest/gtest.h>

#include "platform/dos/critical_error.h"

namespace mivlo::dos {
namespace {

// Further bits of AH: a write, the area of the disk, a character device.
constexpr std::uint8_t kWrite = 0x01;
constexpr std::uint8_t kDataArea = 0x06;
constexpr std::uint8_t kCharacterDevice = 0x80;
constexpr std::uint8_t kEveryAnswer = kFailAllowed | kRetryAllowed | kIgnoreAllowed;

constexpr CriticalAnswer kFail = CriticalAnswer::fail;
constexpr CriticalAnswer kBack = CriticalAnswer::back_to_program;

TEST(DosCriticalError, AnswerByVersionAndWhatTheErrorAllows) {
  struct Case {
    unsigned version;
    std::uint8_t flags;
    CriticalAnswer answer;
    const char* what;
  } cases[] = {
      {0x0200, kEveryAnswer | kWrite | kDataArea, kBack, "DOS 2.0: no Fail, whatever AH holds"},
      {0x020B, kEveryAnswer | kWrite, kBack, "DOS 2.11, a write"},
      {0x0300, kEveryAnswer | kWrite, kBack, "DOS 3.0: no Fail yet"},
      {0x030A, kEveryAnswer | kWrite | kDataArea, kFail, "DOS 3.10, a write, Fail allowed"},
      {0x030A, kRetryAllowed | kIgnoreAllowed | kWrite, kBack, "DOS 3.10, Fail not allowed"},
      {0x031E, kFailAllowed, kFail, "DOS 3.30, Fail alone allowed"},
      {0x0500, kIgnoreAllowed | kWrite, kBack, "DOS 5.0, Ignore alone allowed"},
      {0x0500, kCharacterDevice | kFailAllowed | kRetryAllowed | kWrite, kFail,
       "DOS 5.0, a character device"},
      {0x070A, 0, kBack, "DOS 7.10, nothing allowed"},
      {0x070A, kEveryAnswer, kFail, "DOS 7.10, a read"},
  };
  for (const Case& c : cases) EXPECT_EQ(critical_answer(c.version, c.flags), c.answer) << c.what;
}

// The version the answer is chosen by: the kernel's own where INT 21h 3306h gives it (DOS 5
// and later, whatever version SETVER or FreeDOS's VERSION= makes INT 21h 30h report), else the
// reported one.
TEST(DosCriticalError, VersionOfTheKernelWhereDosTellsIt) {
  struct Case {
    unsigned reported;
    std::uint16_t ax, bx;  // after 3306h, called with BX = 0
    unsigned version;
    const char* what;
  } cases[] = {
      {0x020B, 0x3306, 0x0A07, 0x070A, "FreeDOS reporting 2.11: its kernel is 7.10"},
      {0x0300, 0x3306, 0x0A07, 0x070A, "FreeDOS reporting 3.00"},
      {0x0300, 0x3306, 0x0005, 0x0500, "MS-DOS 5 under SETVER"},
      {0x020B, 0x33FF, 0x0000, 0x020B, "DOS 2: AL = FFh, no such call"},
      {0x0300, 0x33FF, 0x0A07, 0x0300, "AL = FFh: BX is not an answer"},
      {0x020B, 0x0005, 0x0000, 0x020B, "the call failed, BX left alone"},
      {0x0616, 0x3306, 0x1606, 0x0616, "DOS 6.22 telling the truth"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answering_version(c.reported, c.ax, c.bx), c.version) << c.what;
  }
  // FreeDOS reporting 2.11 is answered Fail, as the kernel takes it.
  EXPECT_EQ(critical_answer(answering_version(0x020B, 0x3306, 0x0A07), kEveryAnswer), kFail);
}

TEST(DosCriticalError, FailIsDosOwnCode) {
  // The handler hands the answer to DOS in AL as it is.
  EXPECT_EQ(static_cast<std::uint8_t>(critical_answer(0x0500, kFailAllowed)), 3);
}

}  // namespace
}  // namespace mivlo::dos
