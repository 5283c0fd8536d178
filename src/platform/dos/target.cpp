#include "platform/dos/target.h"

#include <cstring>

#include "files/dos_paths.h"
#include "files/temp_name.h"
#include "platform/dos/cleanup.h"

namespace mivlo {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// CON, NUL, PRN, AUX, COM1 to COM9 and LPT1 to LPT9, with or without an extension: devices,
// which exist in every directory and are written, never replaced. The list is wider than the
// devices a DOS usually has (COM1 to COM4, LPT1 to LPT3): a file such as COM5.RES is taken
// for a device too, and written where it stands.
bool is_device_name(const char* path) {
  const char* name = path + dos_directory_length(path);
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

}  // namespace

DosTarget::DosTarget() {}

bool DosTarget::open(const char* path) {
  handle_ = -1;
  kind_ = Kind::temporary;
  existed_ = false;
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof final_path_) return false;
  std::memcpy(final_path_, path, length + 1);

  if (is_device_name(path)) {
    kind_ = Kind::device;
    const dos::Registers r = dos::path_call({.ax = 0x3D01}, path);
    if (r.carry) return false;
    handle_ = r.ax;
    return true;
  }
  if (names_no_file(path)) return false;  // names a directory

  const dos::Registers attributes = dos::path_call({.ax = 0x4300}, path);
  constexpr std::uint16_t kReadOnly = 0x01, kVolumeLabel = 0x08, kDirectory = 0x10;
  if (!attributes.carry && (attributes.cx & (kReadOnly | kVolumeLabel | kDirectory)) != 0) {
    return false;
  }
  // No such file is a target to be created; any other failure (no such directory) refuses it.
  if (attributes.carry && attributes.ax != dos::kFileNotFound) return false;
  existed_ = !attributes.carry;
  return create_temporary();
}

// A file made new in the target's directory, "MIVxxxxx.TMP": created only where no file of
// that name exists from DOS 3 on (5Bh); older versions know only the plain create (3Ch).
bool DosTarget::create_temporary() {
  const std::size_t dir = dos_directory_length(final_path_);
  if (dir + kDosTemporaryNameSize > sizeof temp_path_) return false;
  std::memcpy(temp_path_, final_path_, dir);
  char* name = temp_path_ + dir;
  const bool create_new = dos::version() >= dos::kVersion3;
  const std::uint32_t seed = ticks();
  for (unsigned attempt = 0; attempt < 32; ++attempt) {
    dos_temporary_name(temporary_number(seed, attempt), name);
    const dos::Registers r = dos::path_call(
        {.ax = static_cast<std::uint16_t>(create_new ? 0x5B00 : 0x3C00), .cx = 0}, temp_path_);
    if (!r.carry) {
      handle_ = r.ax;
      std::memcpy(g_cleanup_path, temp_path_, sizeof g_cleanup_path);
      g_cleanup_armed = 1;
      return true;
    }
    if (!create_new || r.ax != dos::kFileExists) return false;  // taken: try another name
  }
  return false;
}

std::ptrdiff_t DosTarget::write(const void* data, std::size_t size) {
  // A write of 0 bytes would truncate the file: never asked for, never passed on.
  if (size == 0) return 0;
  return dos::transfer(0x4000, handle_, data, size);
}

bool DosTarget::needs_sync() {
  return !dos::is_device(handle_);
}

bool DosTarget::sync() {
  // Commit exists from DOS 3.3; before it, a closed handle is all DOS offers.
  if (dos::version() < dos::kVersion33) return true;
  return !dos::int21({.ax = 0x6800, .bx = static_cast<std::uint16_t>(handle_)}).carry;
}

bool DosTarget::close() {
  const int handle = handle_;
  handle_ = -1;
  return handle < 0 || dos::close_handle(handle);
}

bool DosTarget::put_in_place() {
  // DOS renames only onto a free name: the old file goes first.
  const dos::Registers removed = dos::path_call({.ax = 0x4100}, final_path_);
  if (!removed.carry || removed.ax == dos::kFileNotFound) {
    if (!dos::path_call({.ax = 0x5600}, temp_path_, final_path_).carry) {
      g_cleanup_armed = 0;
      return true;
    }
  }
  const dos::Registers still = dos::path_call({.ax = 0x4300}, final_path_);
  if (existed_ && still.carry) {
    g_cleanup_armed = 0;  // the old file is gone: the new content stays where it is
    return false;
  }
  discard();
  return false;
}

void DosTarget::discard() {
  if (g_cleanup_armed) dos::path_call({.ax = 0x4100}, temp_path_);
  g_cleanup_armed = 0;
}

}  // namespace mivlo
