#include "support/faulty_files.h"

namespace mivlo::test {

void FaultyFiles::reset() {
  for (int& at : fail_at_) at = -1;
  for (int& made : made_) made = 0;
  halve = false;
  no_read_ahead = false;
  on_sync = nullptr;
}

OldFile* FaultyFiles::open_old(const char* path) {
  if (fails(Call::open_old)) return nullptr;
  old_.real = real_.open_old(path);
  return old_.real == nullptr ? nullptr : &old_;
}

Target* FaultyFiles::open_target(const char* path, const FileIdentity& source, std::size_t size) {
  if (fails(Call::open_target)) return nullptr;
  target_.real = real_.open_target(path, source, size);
  return target_.real == nullptr ? nullptr : &target_;
}

std::ptrdiff_t FaultyFiles::FaultyOld::read(void* data, std::size_t size) {
  return twin_.fails(Call::read) ? -1 : real->read(data, size);
}

void FaultyFiles::FaultyOld::close() {
  if (!twin_.fails(Call::close_old)) real->close();
}

bool FaultyFiles::FaultyTarget::has_room() {
  return !twin_.fails(Call::has_room) && real->has_room();
}

std::ptrdiff_t FaultyFiles::FaultyTarget::write(const void* data, std::size_t size) {
  if (twin_.fails(Call::write)) return -1;
  return real->write(data, twin_.halve && size > 1 ? size / 2 : size);
}

bool FaultyFiles::FaultyTarget::sync() {
  if (twin_.on_sync != nullptr) twin_.on_sync();
  return !twin_.fails(Call::sync) && real->sync();
}

bool FaultyFiles::FaultyTarget::close() {
  // A failed close still lets go of the file, as every system's does.
  const bool closed = real->close();
  return !twin_.fails(Call::close) && closed;
}

bool FaultyFiles::FaultyTarget::finish_content() {
  return !twin_.fails(Call::finish_content) && real->finish_content();
}

bool FaultyFiles::FaultyTarget::put_in_place() {
  if (!twin_.fails(Call::put_in_place)) return real->put_in_place();
  // As a failed rename does: the target stays, the temporary file goes.
  real->discard();
  return false;
}

void FaultyFiles::FaultyTarget::discard() {
  if (!twin_.fails(Call::discard)) return real->discard();
  // Nothing is taken back; the file is still closed and let go of, as on giving up.
  real->close();
  real->release();
}

void FaultyFiles::FaultyTarget::sync_directory() {
  if (!twin_.fails(Call::sync_directory)) real->sync_directory();
}

void FaultyFiles::FaultyTarget::release() {
  if (!twin_.fails(Call::release)) real->release();
}

}  // namespace mivlo::test
