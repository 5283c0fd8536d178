// The data files' calls on DOS: handles through INT 21h, byte for byte (DOS never translates a
// handle's bytes).
#include "files/file_ops.h"

#include <cerrno>

#include "dos.h"

namespace mivlo {

namespace {

std::uint16_t clamp(std::size_t size) {
  return size > 0xFFF0 ? 0xFFF0 : static_cast<std::uint16_t>(size);
}

// A read (3Fh) or write (40h) on a handle: the bytes moved, or -1.
std::ptrdiff_t transfer(std::uint16_t function, int fd, const void* data, std::size_t size) {
  const dos::Registers r = dos::int21({.ax = function,
                                       .bx = static_cast<std::uint16_t>(fd),
                                       .cx = clamp(size),
                                       .dx = dos::offset_of(data)});
  if (r.carry) {
    errno = EIO;
    return -1;
  }
  return r.ax;
}

std::ptrdiff_t write_handle(int fd, const void* data, std::size_t size) {
  // A write of 0 bytes would truncate the file: never asked for, never passed on.
  if (size == 0) return 0;
  return transfer(0x4000, fd, data, size);
}

int commit_handle(int fd) {
  // Commit exists from DOS 3.3; before it, a closed handle is all DOS offers.
  if (dos::version() < dos::kVersion33) return 0;
  const dos::Registers r = dos::int21({.ax = 0x6800, .bx = static_cast<std::uint16_t>(fd)});
  return r.carry ? -1 : 0;
}

int close_handle(int fd) {
  return dos::int21({.ax = 0x3E00, .bx = static_cast<std::uint16_t>(fd)}).carry ? -1 : 0;
}

// DOS renames only onto a free name: the old file goes first.
int rename_over(int, const char* from, const char* to) {
  const dos::Registers removed = dos::path_call({.ax = 0x4100}, to);
  if (removed.carry && removed.ax != 2) return -1;  // 2: there was no such file
  const dos::Registers renamed = dos::path_call({.ax = 0x5600}, from, to);
  return renamed.carry ? -1 : 0;
}

}  // namespace

namespace dos {

namespace {
char g_path[128];
char g_second_path[128];

bool copy_path(char (&dst)[128], const char* src) {
  for (std::size_t i = 0; i < sizeof dst; ++i) {
    dst[i] = src[i];
    if (src[i] == '\0') return true;
  }
  return false;
}
}  // namespace

Registers path_call(Registers r, const char* path, const char* second) {
  if (!copy_path(g_path, path) || (second != nullptr && !copy_path(g_second_path, second))) {
    return {.ax = 3, .carry = true};  // too long for DOS: path not found
  }
  r.dx = offset_of(g_path);
  if (second != nullptr) r.di = offset_of(g_second_path);
  return int21(r);
}

}  // namespace dos

const FileOps kSystemFileOps = {write_handle, commit_handle, close_handle, rename_over};

OldFile open_old_file(const char* path) {
  OldFile file;
  const dos::Registers r = dos::path_call({.ax = 0x3D00}, path);
  if (r.carry) return file;
  file.fd = r.ax;
  // A character device (CON, AUX) is read only as far as asked.
  file.read_ahead = !dos::is_device(file.fd);
  return file;  // DOS knows no inode: the identity stays unknown
}

std::ptrdiff_t read_some(int fd, void* data, std::size_t size) {
  return transfer(0x3F00, fd, data, size);
}

void close_old_file(int fd) {
  close_handle(fd);
}

}  // namespace mivlo
