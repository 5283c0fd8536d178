// Names on Windows: the system's are UTF-16, the program's are UTF-8 (what the command-tail
// rules split), and each name crosses between them exactly, so no name can turn into another.
#pragma once

#include <cstddef>

namespace mivlo {

// Room for any path the system takes: 32,767 UTF-16 units, and in UTF-8 up to three bytes each.
inline constexpr std::size_t kWidePathCapacity = 32768;
inline constexpr std::size_t kUtf8PathCapacity = 3 * 32767 + 1;

// UTF-16 to UTF-8, NUL-terminated. A lone surrogate, which Windows allows in names, is written
// as the three bytes it would have as a code point, so that it comes back unchanged. False
// when the text does not fit.
bool wide_to_utf8(const wchar_t* text, std::size_t length, char* out, std::size_t capacity);

// UTF-8 (with lone surrogates as above) to UTF-16, NUL-terminated. False for bytes that are
// not such a text, or when it does not fit: such a name is refused, never guessed at.
bool utf8_to_wide(const char* text, wchar_t* out, std::size_t capacity);

// A path for the wide file calls: converted, and where its full form reaches the old 260-unit
// limit, made absolute in the "\\?\" form that has no such limit.
bool to_wide_path(const char* path, wchar_t* out, std::size_t capacity);

// The length of a "\\?\" or "\\.\" prefix (either slash) at the start of `path`, else 0. Behind
// it stands a drive ("\\?\A:\x"), a share ("\\?\UNC\server\share") or a device
// ("\\.\PhysicalDrive0"); never a DOS device name such as NUL.
std::size_t device_prefix_length(const char* path);

// Where the old file stands while a replacement swaps it for the new one: `path` followed by
// ".mivlo-old". False when that does not fit in `capacity`.
bool backup_path(const char* path, char* out, std::size_t capacity);

// What follows the program name in a command line, the name skipped as Windows reads it: a
// quoted name runs to the closing quote, any other to the first blank or tab.
const wchar_t* command_tail(const wchar_t* line);

}  // namespace mivlo
