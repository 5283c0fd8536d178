// What MIVLO.COM answers DOS on a critical error (INT 24h): a drive not ready, a write-protected
// diskette, a sector that cannot be read or written. The call that met it must fail, so that
// the program reports it and ends with status 1, its old file as it was. Pure, so that the
// answer of every DOS version is tested where no such DOS runs.
#pragma once

#include <cstdint>

namespace mivlo::dos {

// The bits DOS 3.1 and later set in AH for the answers the error allows; before 3.1 they mean
// nothing.
inline constexpr std::uint8_t kFailAllowed = 0x08;
inline constexpr std::uint8_t kRetryAllowed = 0x10;
inline constexpr std::uint8_t kIgnoreAllowed = 0x20;

// The first DOS with the answer Fail.
inline constexpr unsigned kVersion31 = 0x030A;

enum class CriticalAnswer : std::uint8_t {
  // AL = 3: DOS ends the call with the carry flag set.
  fail = 3,
  // The handler ends the call itself: it returns to the program right after the INT 21h of the
  // call, with the program's registers, the carry flag set and the error's code in AX (the way
  // DOS 2 documents for a program that handles its own errors; the next call above 0Ch puts
  // DOS back in order).
  back_to_program = 0xFF,
};

// The version whose critical-error answers the handler gives: the kernel's own where DOS tells
// it (3306h, from DOS 5), since a version reported for the sake of old programs (SETVER,
// FreeDOS's VERSION=) changes what INT 21h 30h says, not what the kernel accepts in AL; else
// the reported one. `ax` and `bx` are what 3306h gave back, called with BX = 0: an older DOS
// leaves BX alone and sets AL to FFh.
constexpr unsigned answering_version(unsigned reported, std::uint16_t ax, std::uint16_t bx) {
  const unsigned major = bx & 0xFF;
  if ((ax & 0xFF) == 0xFF || major < 5) return reported;
  return major << 8 | bx >> 8;
}

// Fail where DOS has it and the error allows it; else back to the program. Never Ignore, which
// reports a failed write as done (and hands DOS a FAT sector it could not read, to be written
// back); never Retry, which repeats for ever on a drive that stays empty when nobody is at the
// keyboard; never Abort, which ends the program without removing its temporary file, maybe
// with the old file under its aside name, and with an exit status the program does not choose.
// `version` is major * 256 + minor, `flags` the AH that DOS gives the handler.
constexpr CriticalAnswer critical_answer(unsigned version, std::uint8_t flags) {
  const bool fail_allowed = version >= kVersion31 && (flags & kFailAllowed) != 0;
  return fail_allowed ? CriticalAnswer::fail : CriticalAnswer::back_to_program;
}

}  // namespace mivlo::dos
