// The path syntax that MS-DOS and Windows share: a drive prefix ("A:") and both slashes end a
// directory part.
#pragma once

#include <cstddef>

namespace mivlo {

// The length of the directory part of `path`, its last separator ('\\', '/' or the ':' after
// a drive letter) included: 0 for a bare name.
std::size_t dos_directory_length(const char* path);

// Whether nothing follows the directory part (an empty path, "A:", "DIR\\"): such a path
// names no file.
inline bool names_no_file(const char* path) {
  return path[dos_directory_length(path)] == '\0';
}

}  // namespace mivlo
