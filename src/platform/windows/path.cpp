/*
 * Converts names between the program's UTF-8 and the system's UTF-16, turns long paths into the
 * "\\?\" form, and picks apart device prefixes and command lines. The converters write into caller
 * buffers, keep room for the closing NUL, and fail rather than cut a name short. to_wide_path
 * converts first and then shares one static buffer for the full path, so its calls must not
 * overlap.
 */
#include "platform/windows/path.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace mivlo {

namespace {

bool is_high_surrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Room for the static buffer of to_wide_path's full path.
wchar_t g_full_path[kWidePathCapacity];

}  // namespace

bool wide_to_utf8(const wchar_t* text, std::size_t length, char* out, std::size_t capacity) {
  std::size_t n = 0;
  auto put = [&](std::uint32_t byte) {
    // Keeps one slot free for the closing NUL: with capacity 4, three bytes fit.
    if (n + 1 >= capacity) return false;
    out[n++] = static_cast<char>(byte);
    return true;
  };
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(text[i]);
    if (is_high_surrogate(c) && i + 1 < length &&
        is_low_surrogate(static_cast<std::uint16_t>(text[i + 1]))) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
      // unpaired surrogate skips this and is encoded as three bytes.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[++i]) - 0xDC00);
    }
    bool ok = true;
    if (c < 0x80) {
      ok = put(c);
    } else if (c < 0x800) {
      ok = put(0xC0 | c >> 6) && put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      ok = put(0xE0 | c >> 12) && put(0x80 | (c >> 6 & 0x3F)) && put(0x80 | (c & 0x3F));
    } else {
      ok = put(0xF0 | c >> 18) && put(0x80 | (c >> 12 & 0x3F)) && put(0x80 | (c >> 6 & 0x3F)) &&
           put(0x80 | (c & 0x3F));
    }
    if (!ok) return false;
  }
  if (n >= capacity) return false;
  out[n] = '\0';
  return true;
}

bool utf8_to_wide(const char* text, wchar_t* out, std::size_t capacity) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t n = 0;
  while (*p != 0) {
    std::uint32_t c = *p++;
    int more = 0;
    std::uint32_t least = 0;
    // 0xC0 and 0xC1 are refused as leads, since they only ever start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, least = 0x80, c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, least = 0x800, c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, least = 0x10000, c &= 0x07;
    } else if (c >= 0x80) {
      return false;  // a continuation byte without its lead, or a lead no text has
    }
    for (int i = 0; i < more; ++i, ++p) {
      // A NUL or any other non-continuation byte fails here, so reading never runs past the
      // terminator.
      if ((*p & 0xC0) != 0x80) return false;
      c = c << 6 | (*p & 0x3F);
    }
    if (c < least || c > 0x10FFFF) return false;  // overlong, or beyond Unicode
    // Encoded surrogates pass the checks above and become single units, just as wide_to_utf8
    // writes them.
    if (c >= 0x10000) {
      // Two units plus the NUL must fit, hence n + 2 must stay below capacity.
      if (n + 2 >= capacity) return false;
      out[n++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      if (n + 1 >= capacity) return false;
      out[n++] = static_cast<wchar_t>(c);
    }
  }
  if (n >= capacity) return false;
  out[n] = L'\0';
  return true;
}

bool to_wide_path(const char* path, wchar_t* out, std::size_t capacity) {
  if (!utf8_to_wide(path, out, capacity)) return false;
  if (std::wcsncmp(out, L"\\\\?\\", 4) == 0) return true;  // already in that form
  // Resolves a relative path against the current directory; a result of capacity or more means the
  // full path did not fit.
  const DWORD full = ::GetFullPathNameW(out, kWidePathCapacity, g_full_path, nullptr);
  if (full == 0 || full >= kWidePathCapacity) return false;
  // A short full path is left as converted, relative if it was relative, for the system to
  // resolve.
  if (full < MAX_PATH) return true;
  // "\\?\C:\..." for a drive path, "\\?\UNC\server\share\..." for a network one.
  const bool unc = g_full_path[0] == L'\\' && g_full_path[1] == L'\\';
  const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  // Dropping one backslash of \\server\share leaves \server\share, so "\\?\UNC" before it gives
  // \\?\UNC\server\share.
  const wchar_t* rest = unc ? g_full_path + 1 : g_full_path;
  const std::size_t prefix_length = std::wcslen(prefix);
  const std::size_t rest_length = std::wcslen(rest);
  if (prefix_length + rest_length >= capacity) return false;
  std::wmemcpy(out, prefix, prefix_length);
  std::wmemcpy(out + prefix_length, rest, rest_length + 1);
  return true;
}

std::size_t device_prefix_length(const char* path) {
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  return slash(path[0]) && slash(path[1]) && (path[2] == '?' || path[2] == '.') && slash(path[3])
             ? 4
             : 0;
}

bool backup_path(const char* path, char* out, std::size_t capacity) {
  static constexpr char kSuffix[] = ".mivlo-old";
  const std::size_t length = std::strlen(path);
  // sizeof kSuffix counts its NUL, so length plus 11 must not exceed capacity.
  if (length + sizeof kSuffix > capacity) return false;
  std::memcpy(out, path, length);
  std::memcpy(out + length, kSuffix, sizeof kSuffix);
  return true;
}

const wchar_t* command_tail(const wchar_t* line) {
  // A quoted name ends only at the next quote, so blanks inside it are passed over. The returned
  // tail keeps its leading blank.
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

}  // namespace mivlo
