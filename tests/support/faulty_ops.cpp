/*
 * Wraps the system's file operations with failures set in the shared g_inject. A write fails with
 * ENOSPC at a chosen call number. fsync, close and rename fail on flags. kFaultyOps bundles the
 * four for the writer.
 */
#include "support/faulty_ops.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace mivlo::test {

Injected g_inject;

namespace {

std::ptrdiff_t faulty_write(int fd, const void* data, std::size_t size) {
  if (g_inject.write_calls++ == g_inject.fail_write_at) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, g_inject.halve && size > 1 ? size / 2 : size);
}

int faulty_fsync(int fd) {
  if (g_inject.on_fsync != nullptr) g_inject.on_fsync();
  if (g_inject.fail_fsync) return errno = EIO, -1;
  return ::fsync(fd);
}

int faulty_close(int fd) {
  // The descriptor is closed before the injected failure is returned, so a failed close still
  // releases it.
  const int result = ::close(fd);
  if (g_inject.fail_close) return errno = EIO, -1;
  return result;
}

int faulty_rename(int dir_fd, const char* from, const char* to) {
  if (g_inject.fail_rename) return errno = EXDEV, -1;
  return kSystemFileOps.rename(dir_fd, from, to);
}

}  // namespace

const FileOps kFaultyOps = {faulty_write, faulty_fsync, faulty_close, faulty_rename};

}  // namespace mivlo::test
