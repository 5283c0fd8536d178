#include "platform/windows/target.h"

#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "files/dos_paths.h"
#include "files/temp_name.h"
#include "host.h"
#include "platform/windows/handle.h"

namespace mivlo {

namespace {

// The temporary file the console handler must remove; armed only while the file exists and
// before the swap that takes it in begins. The handler runs on a thread of its own, so these
// stay outside any object.
wchar_t g_cleanup_path[kWidePathCapacity];
volatile LONG g_cleanup_armed = 0;

// A path on its way to a wide call, and the three names of a replacement: the new file, the
// target, and NAME.mivlo-old, where the old file stands while they are swapped.
wchar_t g_wide_path[kWidePathCapacity];
wchar_t g_from[kWidePathCapacity];
wchar_t g_to[kWidePathCapacity];
char g_backup_path[kUtf8PathCapacity];
wchar_t g_backup[kWidePathCapacity];
WIN32_FIND_DATAW g_found;

// What a replaced file keeps of its attributes; a read-only one is refused, and the archive bit
// is set, as on any file written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

BOOL WINAPI on_console_event(DWORD) {
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  return FALSE;  // the default handler then ends the process
}

void disarm_cleanup() {
  ::InterlockedExchange(&g_cleanup_armed, 0);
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

// NAME.mivlo-old for the target `path`, into g_backup; false when it cannot be named.
bool name_backup(const char* path) {
  return backup_path(path, g_backup_path, sizeof g_backup_path) &&
         to_wide_path(g_backup_path, g_backup, kWidePathCapacity);
}

FileIdentity identity_at(const wchar_t* path) {
  const HANDLE handle = ::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileIdentity identity = identity_of(handle);
  ::CloseHandle(handle);
  return identity;
}

}  // namespace

bool WindowsTarget::open(const char* path, const FileIdentity& source, std::size_t size) {
  fd_ = -1;
  opened_ = Opened::temporary;
  size_ = size;
  room_ = true;
  old_identity_ = {};
  old_attributes_ = 0;
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof final_path_) return false;
  std::memcpy(final_path_, path, length + 1);
  if (!to_wide_path(path, g_wide_path, kWidePathCapacity)) return false;

  // Opened for writing as it stands, which changes nothing: what answers is a file, a device or
  // neither. A read-only file, a directory, or a file that another program holds without
  // sharing it, refuses here, before anything is made.
  const HANDLE handle =
      ::CreateFileW(g_wide_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return open_existing(handle, source);
  // Nothing by that name: a new file, unless the name is only a directory ("DIR\").
  if (::GetLastError() != ERROR_FILE_NOT_FOUND || names_no_file(path)) return false;
  return take_route({.writable = true, .trusted = true, .attributes_kept = true}, source);
}

// Windows has no sticky directories and ReplaceFile keeps every attribute: what is left to
// know is whether a stopped swap's copy waits beside the target, and whether a new file can
// be made beside it. Then the route.
bool WindowsTarget::take_route(TargetFacts facts, const FileIdentity& source) {
  if (!name_backup(final_path_)) return false;
  facts.leftover = !absent(g_backup);
  if (!facts.leftover) {
    // The old file stays until the swap: the new one needs room of its own. Where that cannot
    // be told, a failed write still leaves the target as it was.
    room_ = has_room_for(Written::new_file, size_, free_space(0));
    if (!room_) return true;  // nothing made: the writer says there is no room
    facts.new_file = create_temporary()                        ? NewFile::made
                     : ::GetLastError() == ERROR_ACCESS_DENIED ? NewFile::not_writable
                                                               : NewFile::failed;
  }
  switch (choose_route(facts)) {
    case Route::replace:
      return true;
    case Route::in_place:
      return open_in_place(source);
    case Route::refuse:
      break;
  }
  if (facts.new_file == NewFile::made) discard();
  return false;
}

bool WindowsTarget::open_existing(HANDLE handle, const FileIdentity& source) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR: {
      // NUL, CON, COM1: written where it stands, through the handle just opened.
      const TargetFacts facts = {.target = TargetFile::device, .writable = true, .trusted = true};
      const int fd =
          choose_route(facts) == Route::in_place
              ? ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY)
              : -1;
      if (fd < 0) {
        ::CloseHandle(handle);
        return false;
      }
      fd_ = fd;
      opened_ = Opened::device;
      return true;
    }
    case FILE_TYPE_DISK:
      break;
    default:  // a volume or a raw disk ("\\.\A:", "\\.\PhysicalDrive0"), a pipe: no file to write
      ::CloseHandle(handle);
      return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool file = ::GetFileInformationByHandle(handle, &info) &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (file) old_identity_ = identity_of(handle);
  ::CloseHandle(handle);
  if (!file || !old_identity_.known) return false;
  old_attributes_ = info.dwFileAttributes;

  if (!spell_as_directory()) return false;
  // Opened for writing above: the user may write it. Only a directory we may not write forces
  // writing it in place.
  return take_route({.target = TargetFile::regular,
                     .writable = true,
                     .trusted = true,
                     .attributes_kept = true,
                     .same_file = old_identity_.same_as(source)},
                    source);
}

// The target's name as its directory spells it takes the place of the name typed, so that a
// short alias ("PREC~YJJ.RES") or another letter case does not become the file's name.
bool WindowsTarget::spell_as_directory() {
  const std::size_t dir = dos_directory_length(final_path_);
  if (std::strpbrk(final_path_ + dir, "*?") != nullptr) return false;  // a pattern, not a name
  const HANDLE find = ::FindFirstFileW(g_wide_path, &g_found);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return wide_to_utf8(g_found.cFileName, std::wcslen(g_found.cFileName), final_path_ + dir,
                      sizeof final_path_ - dir);
}

// Creates ".<name>.<random>.tmp" beside the target, exclusively; false with the system's error
// left for GetLastError.
bool WindowsTarget::create_temporary() {
  const std::size_t dir = dos_directory_length(final_path_);
  std::memcpy(temp_path_, final_path_, dir);
  return make_under_free_name(entropy(), [&](std::uint32_t number) {
    if (!temporary_name(final_path_ + dir, number, temp_path_ + dir, sizeof temp_path_ - dir)) {
      ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return Made::failed;
    }
    if (!to_wide_path(temp_path_, g_wide_path, kWidePathCapacity)) return Made::failed;
    // Shared for deletion, so that the console handler can remove it while it is open.
    const HANDLE handle =
        ::CreateFileW(g_wide_path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return ::GetLastError() == ERROR_FILE_EXISTS ? Made::exists : Made::failed;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(handle);
      ::DeleteFileW(g_wide_path);
      return Made::failed;
    }
    std::memcpy(g_cleanup_path, g_wide_path, sizeof g_cleanup_path);
    ::InterlockedExchange(&g_cleanup_armed, 1);
    fd_ = fd;
    opened_ = Opened::temporary;
    return Made::made;
  });
}

// The target truncated and written where it stands, under an exclusive lock held until it is
// closed, so that two runs never mix their records. Never the version-1 file itself: a failed
// write would leave a fragment of the only copy.
bool WindowsTarget::open_in_place(const FileIdentity& source) {
  const int fd = open_wide(final_path_, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  const HANDLE handle = handle_of(fd);
  OVERLAPPED whole = {};
  LARGE_INTEGER old_size;
  if (identity_of(handle).same_as(source) ||
      !::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) ||
      !::GetFileSizeEx(handle, &old_size)) {
    ::_close(fd);
    return false;
  }
  fd_ = fd;
  opened_ = Opened::in_place;
  // Written over the old bytes from the first: the old content holds its own room.
  const auto old = static_cast<std::uint64_t>(old_size.QuadPart);
  room_ =
      has_room_for(Written::in_place, room_needed(Written::in_place, old, size_), free_space(old));
  return true;
}

// The free space of the target's volume for the user, with the `held` bytes the file already
// occupies: Windows reserves no room in a file without writing it.
RoomReport WindowsTarget::free_space(std::uint64_t held) const {
  RoomReport report = {.reservation = Reservation::unsupported, .held_bytes = held};
  const std::size_t dir = dos_directory_length(final_path_);
  char* const directory = g_backup_path;  // free: NAME.mivlo-old is named again at the swap
  if (dir == 0) {
    directory[0] = '.';
    directory[1] = '\\';
    directory[2] = '\0';
  } else {
    std::memcpy(directory, final_path_, dir);
    directory[dir] = '\0';
  }
  ULARGE_INTEGER available;
  if (!to_wide_path(directory, g_from, kWidePathCapacity) ||  // g_from: free until the swap
      !::GetDiskFreeSpaceExW(g_from, &available, nullptr, nullptr)) {
    return report;
  }
  report.free_known = true;
  report.free_bytes = available.QuadPart;
  return report;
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

bool WindowsTarget::finish_content() {
  if (opened_ == Opened::in_place) {
    // What is left of the old content past the new goes, now that all of the new is written.
    const __int64 written = ::_telli64(fd_);
    return written >= 0 && ::_chsize_s(fd_, written) == 0;
  }
  const DWORD kept = old_attributes_ & kKeptAttributes;
  if (kept == 0) return true;
  FILE_BASIC_INFO basic = {};  // times of 0 are left as they are
  basic.FileAttributes = kept | FILE_ATTRIBUTE_ARCHIVE;
  const HANDLE handle = handle_of(fd_);
  BY_HANDLE_FILE_INFORMATION info;
  return set_info_(handle, FileBasicInfo, &basic, sizeof basic) &&
         ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & kKeptAttributes) == kept;
}

bool WindowsTarget::put_in_place() {
  if (!to_wide_path(temp_path_, g_from, kWidePathCapacity) ||
      !to_wide_path(final_path_, g_to, kWidePathCapacity) || !name_backup(final_path_)) {
    discard();
    return false;
  }
  // NAME.mivlo-old is made first, and only where no other run has made it: one run at a time
  // swaps a target, and a run that meets a swap in progress is refused.
  const HANDLE reserved = ::CreateFileW(g_backup, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reserved == INVALID_HANDLE_VALUE) {
    discard();
    return false;
  }
  ::CloseHandle(reserved);
  return old_identity_.known ? replace_existing() : move_new();
}

// A new target has nothing to keep: the file is moved to its name, never over a file that
// appeared there meanwhile, whose attributes and security nobody looked at.
bool WindowsTarget::move_new() {
  const bool moved = ::MoveFileExW(g_from, g_to, MOVEFILE_WRITE_THROUGH);
  if (moved) {
    disarm_cleanup();
  } else {
    discard();
  }
  ::DeleteFileW(g_backup);
  return moved;
}

// ReplaceFile gives the new file the old one's attributes, security and streams, as a rename
// over it does on POSIX systems with those copied first; without REPLACEFILE_IGNORE_MERGE_ERRORS
// one it cannot keep fails it. When it fails, nothing else may replace the target: a move over
// it would drop all of that. It moves the old file to NAME.mivlo-old, then the new one to NAME:
// whatever stops it in between, the old file keeps a name that says what it is.
bool WindowsTarget::replace_existing() {
  // From here the temporary file is what the swap takes in: Ctrl+C no longer removes it.
  disarm_cleanup();
  BOOL replaced = replace_(g_to, g_from, g_backup, 0, nullptr, nullptr);
  const DWORD error = replaced ? 0 : ::GetLastError();
  if ((error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) && is_old_file(g_to)) {
    // A system that moves the old file only to a free name: the reservation makes way.
    ::DeleteFileW(g_backup);
    replaced = replace_(g_to, g_from, g_backup, 0, nullptr, nullptr);
  }
  if (replaced) {
    ::DeleteFileW(g_backup);  // the old file, as ReplaceFile without a backup would delete it
    return true;
  }
  if (is_old_file(g_to)) {
    // Nothing moved: the reservation and the new content go.
    ::DeleteFileW(g_backup);
    ::DeleteFileW(g_from);
    return false;
  }
  if (is_old_file(g_backup) && absent(g_to) &&
      ::MoveFileExW(g_backup, g_to, MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(g_from);
    return false;
  }
  // The old file stays as NAME.mivlo-old, which keeps every run away from the target until the
  // user has put it back; the temporary file holds the only copy of the new content, and stays.
  return false;
}

bool WindowsTarget::is_old_file(const wchar_t* path) const {
  return identity_at(path).same_as(old_identity_);
}

void WindowsTarget::discard() {
  close();
  if (g_cleanup_armed) ::DeleteFileW(g_cleanup_path);
  disarm_cleanup();
}

// MoveFileEx is asked to write the new name through before it returns; ReplaceFile has no such
// option, and Windows has no call that flushes a directory's entries. Nothing is left to do.
void WindowsTarget::sync_directory() {}

void install_cleanup_handlers() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace mivlo
