/*
 * Finds where the directory part of a DOS-style path ends.
 */
#include "files/dos_paths.h"

#include <cstring>

namespace mivlo {

namespace {

bool is_dos_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

}  // namespace

std::size_t dos_directory_length(const char* path) {
  std::size_t n = std::strlen(path);
  while (n > 0 && !is_dos_separator(path[n - 1])) --n;
  return n;
}

}  // namespace mivlo
