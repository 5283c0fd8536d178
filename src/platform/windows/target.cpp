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

// A path on its way to a wide call, and the three names of a replacement: the new file, the
// target, and where the old file stays while they are swapped.
wchar_t g_wide_path[kWidePathCapacity];
wchar_t g_from[kWidePathCapacity];
wchar_t g_to[kWidePathCapacity];
char g_backup_path[kUtf8PathCapacity];
wchar_t g_backup[kWidePathCapacity];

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

// Whether nothing has `path` as its name; false also when that cannot be told.
bool absent(const wchar_t* path) {
  return ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
         ::GetLastError() == ERROR_FILE_NOT_FOUND;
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
  if (!to_wide_path(temp_path_, g_from, kWidePathCapacity) ||
      !to_wide_path(final_path_, g_to, kWidePathCapacity)) {
    discard();
    return false;
  }
  // A new target has nothing to keep: the file is moved to its name, but never over a file
  // that appeared there meanwhile, which is replaced as any existing target is.
  if (absent(g_to)) {
    if (::MoveFileExW(g_from, g_to, MOVEFILE_WRITE_THROUGH)) {
      ::InterlockedExchange(&g_cleanup_armed, 0);
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      discard();
      return false;
    }
  }
  return replace_existing();
}

// ReplaceFile gives the new file the old one's attributes, security and streams, as a rename
// over it does on POSIX systems with those copied first. When it fails, nothing else may
// replace the target: a move over it would drop all of that. It is handed a backup name for
// the old file: without one, a swap that stops half way may have deleted the old file, or left
// it under a name of the system's choosing; with one, the old file is either still in place
// or under that name, from where it is put back.
bool WindowsTarget::replace_existing() {
  const std::size_t dir = dos_directory_length(final_path_);
  std::memcpy(g_backup_path, final_path_, dir);
  const std::uint32_t seed = entropy();
  bool named = false;
  for (unsigned attempt = 0; attempt < 16 && !named; ++attempt) {
    named = temporary_name(final_path_ + dir, temporary_number(seed, attempt), g_backup_path + dir,
                           sizeof g_backup_path - dir) &&
            to_wide_path(g_backup_path, g_backup, kWidePathCapacity) && absent(g_backup);
  }
  if (!named) {
    discard();
    return false;
  }
  if (replace_(g_to, g_from, g_backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    ::InterlockedExchange(&g_cleanup_armed, 0);
    ::DeleteFileW(g_backup);  // the old file, as ReplaceFile without a backup would delete it
    return true;
  }
  if (absent(g_to) &&
      (absent(g_backup) || !::MoveFileExW(g_backup, g_to, MOVEFILE_WRITE_THROUGH))) {
    // The old file is gone from the target's name and cannot be put back: the temporary file
    // holds the only copy of the new content, and stays.
    ::InterlockedExchange(&g_cleanup_armed, 0);
    return false;
  }
  discard();
  return false;
}

void WindowsTarget::discard() {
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
