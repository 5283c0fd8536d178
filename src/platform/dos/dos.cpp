#include "platform/dos/dos.h"

#include <cstring>

namespace mivlo::dos {

namespace {

bool fits(const char* path) {
  return path == nullptr || strnlen(path, kPathSize) < kPathSize;
}

std::uint16_t clamp(std::size_t size) {
  return size > 0xFFF0 ? 0xFFF0 : static_cast<std::uint16_t>(size);
}

}  // namespace

Registers path_call(Registers r, const char* path, const char* second) {
  if (!fits(path) || !fits(second)) return {.ax = kPathNotFound, .carry = true};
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
