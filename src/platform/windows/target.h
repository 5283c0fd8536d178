// The target on Windows: a temporary file beside it, put in its place with ReplaceFile (an
// existing target) or MoveFileEx (a new one); or the target written where it stands. Paths are
// whole UTF-8 paths, each turned into a wide path for every call.
#pragma once

#include <windows.h>

#include <cstddef>

#include "files/file_service.h"
#include "platform/windows/path.h"

namespace mivlo {

// The system's call that puts a file in the place of an existing one, keeping the replaced
// file's attributes, security and streams: ReplaceFileW, or a test's stand-in that fails.
using ReplaceCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                  DWORD flags, LPVOID exclude, LPVOID reserved);

// Holds two paths of up to 96 KiB each: an object for static storage, never for the stack.
class WindowsTarget final : public Target {
 public:
  explicit WindowsTarget(ReplaceCall replace = ::ReplaceFileW) : replace_(replace) {}

  // Opens where the content for `path` goes; false as for Files::open_target.
  bool open(const char* path, const FileIdentity& source);

  // Windows breaks off no write to deliver a signal: nothing is retried.
  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return kind_ == Kind::temporary; }
  bool needs_sync() override;
  bool sync() override;
  bool close() override;
  bool finish_content() override { return true; }  // writing undoes no attribute here
  bool put_in_place() override;
  void discard() override;
  void sync_directory() override;
  void release() override {}

 private:
  enum class Kind {
    temporary,  // a fresh file beside the target, put in its place when complete
    in_place,   // an existing file truncated and written directly, locked while open
    device,     // CON, NUL, COM1 and the like, written directly
  };

  bool create_temporary();
  bool open_in_place(const FileIdentity& source);
  bool replace_existing();

  ReplaceCall replace_;
  int fd_ = -1;
  Kind kind_ = Kind::temporary;
  char final_path_[kUtf8PathCapacity] = {};
  char temp_path_[kUtf8PathCapacity] = {};
};

}  // namespace mivlo
