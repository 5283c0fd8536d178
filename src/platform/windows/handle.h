// The C runtime's descriptors that the program reads and writes through, and the Windows
// handles under them.
#pragma once

#include <io.h>
#include <windows.h>

#include <climits>
#include <cstddef>

#include "files/file_service.h"

namespace mivlo {

// The runtime moves at most INT_MAX bytes in one read or write.
inline unsigned int io_size(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

inline HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The volume serial number and file index of an open file; unknown when the system gives none.
FileIdentity identity_of(HANDLE handle);

}  // namespace mivlo
