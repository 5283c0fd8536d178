#include "platform/windows/target.h"

#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "files/dos_paths.h"
#include "files/temp_name.h"
#include "host.h"
#include "platform/windows/handle.h"

namespace mivlo {

namespace {

// The temporary file the console handler must remove; armed only while the file exists. The
// handler runs on a thread of its own, so these stay outside any object.
wchar_t g_cleanup_path[kWidePathCapacity];
volatile LONG g_cleanup_armed = 0;

// A path on its way to a wide call, and the two names of a replacement.
wchar_t g_wide_path[kWidePathCapacity];
wchar_t g_from[kWidePathCapacity];
wchar_t g_to[kWidePathCapacity];

BOOL WINAPI on_console_event(DWORD) {
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  return FALSE;  // the default handler then ends the process
}

std::uint32_t entropy() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint32_t>(now.QuadPart) ^ ::GetCurrentProcessId();
}

// Opens a path with the wide call; -1 when it cannot be, or is no text.
int open_wide(const char* path, int flags) {
  if (!to_wide_path(path, g_wide_path, kWidePathCapacity)) return -1;
  return ::_wopen(g_wide_path, flags);
}

// ReplaceFile keeps the attributes and the security of the file it replaces, as a rename over
// it does on POSIX systems with the permission bits copied first; a new file, or one that
// ReplaceFile would not replace, is moved in place.
bool replace_file(const char* from, const char* to) {
  if (!to_wide_path(from, g_from, kWidePathCapacity) ||
      !to_wide_path(to, g_to, kWidePathCapacity)) {
    return false;
  }
  if (::GetFileAttributesW(g_to) != INVALID_FILE_ATTRIBUTES &&
      ::ReplaceFileW(g_to, g_from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  return ::MoveFileExW(g_from, g_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

bool WindowsTarget::open(const char* path, const FileIdentity& source) {
  fd_ = -1;
  kind_ = Kind::temporary;
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof final_path_) return false;
  std::memcpy(final_path_, path, length + 1);

  if (is_device_name(path)) {
    fd_ = open_wide(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    kind_ = Kind::device;
    return fd_ >= 0;
  }
  if (names_no_file(path)) return false;  // names a directory

  if (!to_wide_path(path, g_wide_path, kWidePathCapacity)) return false;
  const DWORD attributes = ::GetFileAttributesW(g_wide_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return ::GetLastError() == ERROR_FILE_NOT_FOUND && create_temporary();
  }
  // A read-only file is refused, as the system refuses to open it for writing.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;

  if (create_temporary()) return true;
  // Only a directory we may not write forces writing the file in place.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  return open_in_place(source);
}

// Creates ".<name>.<random>.tmp" beside the target, exclusively; false with the system's error
// left for GetLastError.
bool WindowsTarget::create_temporary() {
  const std::size_t dir = dos_directory_length(final_path_);
  std::memcpy(temp_path_, final_path_, dir);
  const std::uint32_t seed = entropy();
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    if (!temporary_name(final_path_ + dir, temporary_number(seed, attempt), temp_path_ + dir,
                        sizeof temp_path_ - dir)) {
      ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    if (!to_wide_path(temp_path_, g_wide_path, kWidePathCapacity)) return false;
    // Shared for deletion, so that the console handler can remove it while it is open.
    const HANDLE handle = ::CreateFileW(g_wide_path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
      if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(g_wide_path);
        return false;
      }
      std::memcpy(g_cleanup_path, g_wide_path, sizeof g_cleanup_path);
      ::InterlockedExchange(&g_cleanup_armed, 1);
      fd_ = fd;
      kind_ = Kind::temporary;
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// The target truncated and written where it stands, under an exclusive lock held until it is
// closed, so that two runs never mix their records. Never the version-1 file itself: a failed
// write would leave a fragment of the only copy.
bool WindowsTarget::open_in_place(const FileIdentity& source) {
  const int fd = open_wide(final_path_, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  const HANDLE handle = handle_of(fd);
  OVERLAPPED whole = {};
  if (identity_of(handle).same_as(source) ||
      !::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) ||
      ::_chsize_s(fd, 0) != 0) {
    ::_close(fd);
    return false;
  }
  fd_ = fd;
  kind_ = Kind::in_place;
  return true;
}

std::ptrdiff_t WindowsTarget::write(const void* data, std::size_t size) {
  return ::_write(fd_, data, io_size(size));
}

bool WindowsTarget::needs_sync() {
  // A file on a disk; not a device such as NUL or CON.
  return ::GetFileType(handle_of(fd_)) == FILE_TYPE_DISK;
}

bool WindowsTarget::sync() {
  return ::_commit(fd_) == 0;
}

bool WindowsTarget::close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::_close(fd) == 0;  // closing also lets go of an in-place lock
}

bool WindowsTarget::put_in_place() {
  if (!replace_file(temp_path_, final_path_)) {
    remove_temporary();
    return false;
  }
  ::InterlockedExchange(&g_cleanup_armed, 0);
  return true;
}

void WindowsTarget::remove_temporary() {
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  ::InterlockedExchange(&g_cleanup_armed, 0);
}

// MoveFileEx is asked to write the new name through before it returns; ReplaceFile has no such
// option, and Windows has no call that flushes a directory's entries. Nothing is left to do.
void WindowsTarget::sync_directory() {}

void install_cleanup_handlers() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace mivlo
