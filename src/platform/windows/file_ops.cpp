#include "files/file_ops.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>

#include "platform/windows/path.h"

namespace mivlo {

namespace {

unsigned int clamp(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

std::ptrdiff_t write_file(int fd, const void* data, std::size_t size) {
  return ::_write(fd, data, clamp(size));
}

int flush_file(int fd) {
  return ::_commit(fd);
}

int close_file(int fd) {
  return ::_close(fd);
}

// The two names of a replacement on their way to the wide calls.
wchar_t g_from[kWidePathCapacity];
wchar_t g_to[kWidePathCapacity];

// ReplaceFile keeps the attributes and the security of the file it replaces, as a rename over
// it does on POSIX systems with the permission bits copied first; a new file is moved in place.
int replace_file(int, const char* from, const char* to) {
  if (!to_wide_path(from, g_from, kWidePathCapacity) ||
      !to_wide_path(to, g_to, kWidePathCapacity)) {
    return -1;
  }
  if (::GetFileAttributesW(g_to) != INVALID_FILE_ATTRIBUTES &&
      ::ReplaceFileW(g_to, g_from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return 0;
  }
  return ::MoveFileExW(g_from, g_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

// The old file's name on its way to the wide call.
wchar_t g_old_path[kWidePathCapacity];

}  // namespace

const FileOps kSystemFileOps = {write_file, flush_file, close_file, replace_file};

FileIdentity identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return {};
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

OldFile open_old_file(const char* path) {
  OldFile file;
  if (!to_wide_path(path, g_old_path, kWidePathCapacity)) return file;
  const int fd = ::_wopen(g_old_path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  struct _stat64 st;
  if (fd < 0) return file;
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFDIR) != 0) {
    ::_close(fd);
    return file;
  }
  file.fd = fd;
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  file.read_ahead = ::GetFileType(handle) == FILE_TYPE_DISK;
  file.identity = identity_of(handle);
  return file;
}

std::ptrdiff_t read_some(int fd, void* data, std::size_t size) {
  return ::_read(fd, data, clamp(size));
}

void close_old_file(int fd) {
  ::_close(fd);
}

}  // namespace mivlo
