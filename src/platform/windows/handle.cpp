/*
 * Reads a handle's volume serial number and 64-bit file index, which together tell whether two
 * handles name the same file.
 */
#include "platform/windows/handle.h"

#include <cstdint>

namespace mivlo {

FileIdentity identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return {};
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

}  // namespace mivlo
