// The DOS services the program uses, through INT 21h, in the tiny model (every segment register
// holds the program's one segment, so a near pointer is an offset in it).
#pragma once

#include <cstdint>

namespace mivlo::dos {

struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t di = 0;
  bool carry = false;  // DOS reports an error with the carry flag, its code in AX
};

inline Registers int21(Registers r) {
  std::uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, di = r.di;
  bool carry;
  asm volatile("int $0x21"
               : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+D"(di), "=@ccc"(carry)
               :
               : "memory", "esi");
  return {static_cast<std::uint16_t>(a),  static_cast<std::uint16_t>(b),
          static_cast<std::uint16_t>(c),  static_cast<std::uint16_t>(d),
          static_cast<std::uint16_t>(di), carry};
}

inline std::uint16_t offset_of(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A call that takes a path at DS:DX (and, for rename, a second one at ES:DI). The paths go to
// DOS from static buffers: DOSBox did not find names that lay in the program's stack.
Registers path_call(Registers r, const char* path, const char* second = nullptr);

// Whether a handle is a character device (CON, NUL, AUX, PRN) rather than a file.
inline bool is_device(int handle) {
  const Registers r = int21({.ax = 0x4400, .bx = static_cast<std::uint16_t>(handle)});
  return !r.carry && (r.dx & 0x80) != 0;
}

// The DOS version as major * 256 + minor.
inline unsigned version() {
  const Registers r = int21({.ax = 0x3000});
  return (r.ax & 0xFF) << 8 | r.ax >> 8;
}

inline constexpr unsigned kVersion3 = 0x0300;   // create-new and create-temporary (5Bh, 5Ah)
inline constexpr unsigned kVersion33 = 0x031E;  // commit (68h)

}  // namespace mivlo::dos
