#include "platform/dos/old_file.h"

#include "platform/dos/dos.h"

namespace mivlo {

bool DosOldFile::open(const char* path) {
  handle_ = -1;
  const dos::Registers r = dos::path_call({.ax = 0x3D00}, path);
  if (r.carry) return false;
  handle_ = r.ax;
  // A character device (CON, AUX) is read only as far as asked.
  read_ahead_ = !dos::is_device(handle_);
  return true;
}

std::ptrdiff_t DosOldFile::read(void* data, std::size_t size) {
  return dos::transfer(0x3F00, handle_, data, size);
}

void DosOldFile::close() {
  if (handle_ >= 0) dos::close_handle(handle_);
  handle_ = -1;
}

}  // namespace mivlo
