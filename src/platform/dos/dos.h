// The DOS services the program uses, through INT 21h, in the tiny model (every segment register
// holds the program's one segment, so a near pointer is an offset in it).
#pragma once

#include <cstddef>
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

// DOS error codes (AX after a failed call).
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kFileExists = 0x50;

// The attribute bits of a directory entry (INT 21h 4300h and 4301h).
inline constexpr std::uint16_t kReadOnly = 0x01;
inline constexpr std::uint16_t kHidden = 0x02;
inline constexpr std::uint16_t kSystem = 0x04;
inline constexpr std::uint16_t kVolumeLabel = 0x08;
inline constexpr std::uint16_t kDirectory = 0x10;
inline constexpr std::uint16_t kArchive = 0x20;

// The room for a path, NUL included, in this program's buffers and in what it hands to DOS:
// 128 bytes, the size of the buffer DOS itself fills with a full name (INT 21h 60h).
inline constexpr std::size_t kPathSize = 128;

// A call that takes a path at DS:DX (and, for rename, a second one at ES:DI), read where the
// caller keeps it, on the stack as well as in static data (SS is the same segment as DS and
// ES). A path that does not fit kPathSize, or that holds a wildcard ('*' or '?'), fails as a
// path not found without reaching DOS: some DOS versions match wildcards in get-attributes,
// delete and rename, so such a name could stand for another file, or for several.
Registers path_call(Registers r, const char* path, const char* second = nullptr);

// A read (3Fh) or write (40h) on a handle: the bytes moved, or -1. At most FFF0h bytes a call.
std::ptrdiff_t transfer(std::uint16_t function, int handle, const void* data, std::size_t size);

// Closes a handle (3Eh); false when DOS reports an error.
bool close_handle(int handle);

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

inline constexpr unsigned kVersion3 = 0x0300;   // create-new (5Bh)
inline constexpr unsigned kVersion33 = 0x031E;  // commit (68h)

}  // namespace mivlo::dos
