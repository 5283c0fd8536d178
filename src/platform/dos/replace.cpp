// The replacement of the target on DOS: a new temporary file in the target's directory, written
// whole, committed and closed; then the target is deleted and the temporary file renamed to its
// name (DOS renames only onto a free name).
#include "files/replace.h"

#include <cstring>

#include "dos.h"

// The temporary file that Ctrl-C removes: the INT 23h handler of the start-up code reads them.
extern "C" {
char g_cleanup_path[mivlo::kTargetPathCapacity];
volatile unsigned char g_cleanup_armed = 0;
void on_control_c();
void on_critical_error();
}

namespace mivlo {

namespace {

// Whether the target existed before: if the rename fails after it was deleted, the temporary
// file holds the only copy of the content and stays.
bool g_target_existed = false;

bool is_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

// Length of the directory part of `path`, its last separator included.
std::size_t dir_length(const char* path) {
  std::size_t n = std::strlen(path);
  while (n > 0 && !is_separator(path[n - 1])) --n;
  return n;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// CON, NUL, PRN, AUX, COM1 to COM4, LPT1 to LPT3, with or without an extension: devices, which
// exist in every directory and are written, never replaced.
bool is_device_name(const char* path) {
  const char* name = path + dir_length(path);
  char base[5] = {};
  std::size_t n = 0;
  while (name[n] != '\0' && name[n] != '.' && n < 4) {
    base[n] = upper(name[n]);
    ++n;
  }
  if (name[n] != '\0' && name[n] != '.') return false;
  if (n == 3) {
    return std::strcmp(base, "CON") == 0 || std::strcmp(base, "NUL") == 0 ||
           std::strcmp(base, "PRN") == 0 || std::strcmp(base, "AUX") == 0;
  }
  return n == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// The BIOS tick count, to start the temporary names from.
std::uint16_t ticks() {
  std::uint32_t a = 0, c = 0, d = 0;
  asm volatile("int $0x1a" : "+a"(a), "=c"(c), "=d"(d) : : "cc");
  return static_cast<std::uint16_t>(d ^ c);
}

// A file made new in the target's directory, "MIVxxxxx.TMP": created only where no file of
// that name exists from DOS 3 on (5Bh); older versions know only the plain create.
int create_temporary(Target& target) {
  const std::size_t dir = dir_length(target.final_path);
  constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kNameSize = 12;  // "MIVxxxxx.TMP"
  if (dir + kNameSize + 1 > sizeof target.temp_path) return -1;
  std::memcpy(target.temp_path, target.final_path, dir);
  char* name = target.temp_path + dir;
  std::memcpy(name, "MIV00000.TMP", kNameSize + 1);
  const bool create_new = dos::version() >= dos::kVersion3;
  std::uint32_t number = ticks();
  for (int attempt = 0; attempt < 32; ++attempt, number += 0x9E37) {
    for (int i = 0; i < 5; ++i) name[3 + i] = kDigits[number >> (4 * i) & 0xF];
    const dos::Registers r =
        dos::path_call({.ax = static_cast<std::uint16_t>(create_new ? 0x5B00 : 0x3C00), .cx = 0},
                       target.temp_path);
    if (!r.carry) {
      std::memcpy(g_cleanup_path, target.temp_path, sizeof g_cleanup_path);
      g_cleanup_armed = 1;
      return r.ax;
    }
    if (!create_new || r.ax != 0x50) return -1;  // 50h: the name is taken, try another
  }
  return -1;
}

}  // namespace

bool open_target(const char* path, const FileIdentity&, Target& target) {
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof target.final_path) return false;
  std::memcpy(target.final_path, path, length + 1);

  if (is_device_name(path)) {
    const dos::Registers r = dos::path_call({.ax = 0x3D01}, path);
    target.fd = r.carry ? -1 : r.ax;
    target.kind = TargetKind::device;
    return target.fd >= 0;
  }
  if (path[dir_length(path)] == '\0') return false;  // names a directory

  const dos::Registers attributes = dos::path_call({.ax = 0x4300}, path);
  constexpr std::uint16_t kReadOnly = 0x01, kVolumeLabel = 0x08, kDirectory = 0x10;
  if (!attributes.carry && (attributes.cx & (kReadOnly | kVolumeLabel | kDirectory)) != 0) {
    return false;
  }
  if (attributes.carry && attributes.ax != 2) return false;  // 2: no such file, to be created
  g_target_existed = !attributes.carry;
  target.fd = create_temporary(target);
  target.kind = TargetKind::temporary;
  return target.fd >= 0;
}

bool needs_sync(int fd) {
  return !dos::is_device(fd);
}

bool finish_content(Target&) {
  return true;
}

bool put_in_place(Target& target, const FileOps& ops) {
  if (ops.rename(-1, target.temp_path, target.final_path) == 0) {
    g_cleanup_armed = 0;
    return true;
  }
  const dos::Registers still = dos::path_call({.ax = 0x4300}, target.final_path);
  if (g_target_existed && still.carry) {
    g_cleanup_armed = 0;  // the old file is gone: the new content stays where it is
    return false;
  }
  remove_temporary(target);
  return false;
}

void remove_temporary(Target& target) {
  if (g_cleanup_armed) dos::path_call({.ax = 0x4100}, target.temp_path);
  g_cleanup_armed = 0;
}

void sync_directory(Target&) {}

void release_target(Target&) {}

void install_cleanup_handlers() {
  dos::int21({.ax = 0x2523, .dx = dos::offset_of(reinterpret_cast<const void*>(on_control_c))});
  dos::int21(
      {.ax = 0x2524, .dx = dos::offset_of(reinterpret_cast<const void*>(on_critical_error))});
}

}  // namespace mivlo
