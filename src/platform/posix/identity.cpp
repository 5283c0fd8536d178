#include "platform/posix/identity.h"

#include <sys/statfs.h>

namespace mivlo {

namespace {

constexpr long kOverlaySuperMagic = 0x794c7630;
// The volume number of block devices, which no file system has: a device is known by its number.
constexpr std::uint64_t kDevices = ~std::uint64_t{0};
// The volume number given to a file seen through a layered view (an overlay), which shows a
// file of one of its layers under a volume number of its own: only the file number, whose low
// 32 bits are the layer's own, tells it from another.
constexpr std::uint64_t kLayered = kDevices - 1;

}  // namespace

FileIdentity identity_of(int fd, const struct stat& st) {
  if (S_ISBLK(st.st_mode)) return {kDevices, static_cast<std::uint64_t>(st.st_rdev), true};
  struct statfs fs;
  const bool layered = ::fstatfs(fd, &fs) != 0 || fs.f_type == kOverlaySuperMagic;
  return {layered ? kLayered : static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino), true};
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  // Where a layered view cannot prove two files different, they are taken as one.
  if (a.known && b.known && (a.volume == kLayered || b.volume == kLayered)) {
    return (a.file & 0xFFFFFFFF) == (b.file & 0xFFFFFFFF);
  }
  return a.same_as(b);
}

}  // namespace mivlo
