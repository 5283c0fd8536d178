/*
 * Wraps INT 21h calls on paths and handles. path_call screens both paths with one_file before
 * their offsets reach DOS, and transfer caps each request's size.
 */
#include "platform/dos/dos.h"

namespace mivlo::dos {

namespace {

// Whether `path` (if any) can be handed to DOS as the name of one file.
bool one_file(const char* path) {
  // A null path is an absent argument, such as rename's second one for other calls.
  if (path == nullptr) return true;
  for (std::size_t i = 0; i < kPathSize; ++i) {
    if (path[i] == '\0') return true;
    if (path[i] == '*' || path[i] == '?') return false;
  }
  // No NUL within kPathSize bytes: refused as too long.
  return false;
}

std::uint16_t clamp(std::size_t size) {
  // A 70000-byte request moves at most FFF0h bytes, so the caller loops on the count returned.
  return size > 0xFFF0 ? 0xFFF0 : static_cast<std::uint16_t>(size);
}

}  // namespace

Registers path_call(Registers r, const char* path, const char* second) {
  if (!one_file(path) || !one_file(second)) return {.ax = kPathNotFound, .carry = true};
  r.dx = offset_of(path);
  r.di = offset_of(second);
  return int21(r);
}

std::ptrdiff_t transfer(std::uint16_t function, int handle, const void* data, std::size_t size) {
  const Registers r = int21({.ax = function,
                             .bx = static_cast<std::uint16_t>(handle),
                             .cx = clamp(size),
                             .dx = offset_of(data)});
  return r.carry ? -1 : r.ax;
}

bool close_handle(int handle) {
  return !int21({.ax = 0x3E00, .bx = static_cast<std::uint16_t>(handle)}).carry;
}

}  // namespace mivlo::dos
