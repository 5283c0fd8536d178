// The replacement of the target on Windows: a temporary file beside it, flushed, then put in
// its place with ReplaceFile (or MoveFileEx for a new file).
#include "files/replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/windows/path.h"

namespace mivlo {

// Which file a handle stands for; beside the file calls.
FileIdentity identity_of(HANDLE handle);

namespace {

constexpr std::size_t kNameMax = 255;

// The temporary file the console handler must remove; armed only while the file exists.
wchar_t g_cleanup_path[kWidePathCapacity];
// A path on its way to a wide call.
wchar_t g_wide_path[kWidePathCapacity];
volatile LONG g_cleanup_armed = 0;

BOOL WINAPI on_console_event(DWORD) {
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  return FALSE;  // the default handler then ends the process
}

bool is_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

// Length of the directory part of `path`, its last separator included.
std::size_t dir_length(const char* path) {
  std::size_t n = std::strlen(path);
  while (n > 0 && !is_separator(path[n - 1])) --n;
  return n;
}

// CON, NUL, PRN, AUX, COM1 to COM9, LPT1 to LPT9, with or without an extension or a colon:
// devices, which exist in every directory and cannot be replaced.
bool is_device_name(const char* path) {
  const char* name = path + dir_length(path);
  char base[5] = {};
  std::size_t n = 0;
  while (name[n] != '\0' && name[n] != '.' && name[n] != ':' && n < 4) {
    base[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    ++n;
  }
  if (name[n] != '\0' && name[n] != '.' && name[n] != ':') return false;
  if (n == 3) {
    return std::strcmp(base, "CON") == 0 || std::strcmp(base, "NUL") == 0 ||
           std::strcmp(base, "PRN") == 0 || std::strcmp(base, "AUX") == 0;
  }
  return n == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

unsigned random_word() {
  static unsigned counter = 0;
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<unsigned>(now.QuadPart) * 2654435761u ^ ::GetCurrentProcessId() ^ ++counter;
}

// Creates ".<name>.<random>.tmp" beside the target, exclusively; -1 with the system's error
// left for GetLastError.
int create_temporary(Target& target) {
  const char* final_path = target.final_path;
  const std::size_t dir = dir_length(final_path);
  const char* name = final_path + dir;
  std::size_t name_len = std::strlen(name);
  const std::size_t extra = 1 + 1 + 8 + 4;
  if (name_len + extra > kNameMax) {
    // Cut between characters, never inside one: the name must stay a text.
    name_len = kNameMax - extra;
    while (name_len > 0 && (static_cast<unsigned char>(name[name_len]) & 0xC0) == 0x80) --name_len;
  }
  if (dir + name_len + extra >= sizeof target.temp_path) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::snprintf(target.temp_path, sizeof target.temp_path, "%.*s.%.*s.%08x.tmp",
                  static_cast<int>(dir), final_path, static_cast<int>(name_len), name,
                  random_word());
    if (!to_wide_path(target.temp_path, g_wide_path, kWidePathCapacity)) return -1;
    // Shared for deletion, so that the console handler can remove it while it is open.
    const HANDLE handle = ::CreateFileW(g_wide_path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
      if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(g_wide_path);
        return -1;
      }
      std::memcpy(g_cleanup_path, g_wide_path, sizeof g_cleanup_path);
      ::InterlockedExchange(&g_cleanup_armed, 1);
      return fd;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return -1;
  }
  return -1;
}

// Opens a path with the wide call; -1 when it cannot be, or is no text.
int open_wide(const char* path, int flags) {
  if (!to_wide_path(path, g_wide_path, kWidePathCapacity)) return -1;
  return ::_wopen(g_wide_path, flags);
}

// The target truncated and written where it stands, under an exclusive lock held until it is
// closed, so that two runs never mix their records. Never the version-1 file itself: a failed
// write would leave a fragment of the only copy.
bool open_in_place(const char* path, const FileIdentity& source, Target& target) {
  const int fd = open_wide(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED whole = {};
  if (identity_of(handle).same_as(source) ||
      !::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) ||
      ::_chsize_s(fd, 0) != 0) {
    ::_close(fd);
    return false;
  }
  target.fd = fd;
  target.kind = TargetKind::in_place;
  return true;
}

}  // namespace

bool open_target(const char* path, const FileIdentity& source, Target& target) {
  if (path[0] == '\0' || std::strlen(path) >= sizeof target.final_path) return false;
  std::memcpy(target.final_path, path, std::strlen(path) + 1);

  if (is_device_name(path)) {
    target.fd = open_wide(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    target.kind = TargetKind::device;
    return target.fd >= 0;
  }
  if (target.final_path[dir_length(path)] == '\0') return false;  // names a directory

  if (!to_wide_path(path, g_wide_path, kWidePathCapacity)) return false;
  const DWORD attributes = ::GetFileAttributesW(g_wide_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    target.fd = create_temporary(target);
    target.kind = TargetKind::temporary;
    return target.fd >= 0;
  }
  // A read-only file is refused, as the system refuses to open it for writing.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;

  target.fd = create_temporary(target);
  if (target.fd >= 0) {
    target.kind = TargetKind::temporary;
    return true;
  }
  // Only a directory we may not write forces writing the file in place.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  return open_in_place(path, source, target);
}

bool needs_sync(int fd) {
  // A file on a disk; not a device such as NUL or CON.
  return ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_DISK;
}

bool finish_content(Target&) {
  return true;
}

bool put_in_place(Target& target, const FileOps& ops) {
  if (ops.rename(-1, target.temp_path, target.final_path) != 0) {
    remove_temporary(target);
    return false;
  }
  ::InterlockedExchange(&g_cleanup_armed, 0);
  return true;
}

void remove_temporary(Target&) {
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  ::InterlockedExchange(&g_cleanup_armed, 0);
}

// MoveFileEx and ReplaceFile have written the new name through already.
void sync_directory(Target&) {}

void release_target(Target&) {}

void install_cleanup_handlers() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace mivlo
