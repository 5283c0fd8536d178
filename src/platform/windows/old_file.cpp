/*
 * Opens the old file by its wide name as a read-only binary runtime descriptor, records whether it
 * lies on a disk and which file it is, then reads it in chunks the runtime can take.
 */
#include "platform/windows/old_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/windows/handle.h"
#include "platform/windows/path.h"

namespace mivlo {

namespace {

// The old file's name on its way to the wide call.
wchar_t g_old_path[kWidePathCapacity];

}  // namespace

bool WindowsOldFile::open(const char* path) {
  // Reset first, so that a failed open leaves no descriptor, read-ahead flag or identity from an
  // earlier call.
  fd_ = -1;
  read_ahead_ = false;
  identity_ = {};
  if (!to_wide_path(path, g_old_path, kWidePathCapacity)) return false;
  const int fd = ::_wopen(g_old_path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFDIR) != 0) {
    ::_close(fd);
    return false;
  }
  fd_ = fd;
  const HANDLE handle = handle_of(fd);
  read_ahead_ = ::GetFileType(handle) == FILE_TYPE_DISK;
  identity_ = identity_of(handle);
  return true;
}

std::ptrdiff_t WindowsOldFile::read(void* data, std::size_t size) {
  return ::_read(fd_, data, io_size(size));
}

void WindowsOldFile::close() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

}  // namespace mivlo
