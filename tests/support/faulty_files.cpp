#include "support/faulty_files.h"

namespace mivlo::test {

Injected g_inject;

OldFile* FaultyFiles::open_old(const char* path) {
  return g_inject.fail_open_old ? nullptr : real_.open_old(path);
}

Target* FaultyFiles::open_target(const char* path, const FileIdentity& source) {
  if (g_inject.fail_open_target) return nullptr;
  target_.real = real_.open_target(path, source);
  return target_.real == nullptr ? nullptr : &target_;
}

std::ptrdiff_t FaultyFiles::FaultyTarget::write(const void* data, std::size_t size) {
  if (g_inject.write_calls++ == g_inject.fail_write_at) return -1;
  return real->write(data, g_inject.halve && size > 1 ? size / 2 : size);
}

bool FaultyFiles::FaultyTarget::sync() {
  if (g_inject.on_fsync != nullptr) g_inject.on_fsync();
  return !g_inject.fail_fsync && real->sync();
}

bool FaultyFiles::FaultyTarget::close() {
  const bool closed = real->close();
  return !g_inject.fail_close && closed;
}

bool FaultyFiles::FaultyTarget::put_in_place() {
  if (!g_inject.fail_rename) return real->put_in_place();
  // As a failed rename does: the target stays, the temporary file goes.
  real->discard();
  return false;
}

}  // namespace mivlo::test
