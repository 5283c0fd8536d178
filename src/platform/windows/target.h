// The target on Windows: a temporary file beside it, put in its place with ReplaceFile (an
// existing target) or MoveFileEx (a new one); or the target written where it stands. What a
// name is — a file, a device, a volume — is what the system says of the opened name, never
// its spelling. Paths are whole UTF-8 paths, each turned into a wide path for every call.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/file_service.h"
#include "files/room.h"
#include "files/route.h"
#include "platform/windows/path.h"

namespace mivlo {

// The system's call that puts a file in the place of an existing one, keeping the replaced
// file's attributes, security and streams: ReplaceFileW, or a test's stand-in.
using ReplaceCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                  DWORD flags, LPVOID exclude, LPVOID reserved);
// The call that gives the new file the old one's attributes: SetFileInformationByHandle, or a
// test's stand-in.
using SetInfoCall = BOOL(WINAPI*)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                  DWORD size);

// Holds two paths of up to 96 KiB each: an object for static storage, never for the stack.
class WindowsTarget final : public Target {
 public:
  explicit WindowsTarget(ReplaceCall replace = ::ReplaceFileW,
                         SetInfoCall set_info = ::SetFileInformationByHandle)
      : replace_(replace), set_info_(set_info) {}

  // Opens where the content for `path` goes; false as for Files::open_target, and while
  // NAME.mivlo-old stands beside the target: a swap of that target is in progress, or one
  // stopped half way and the old file waits there for the user.
  bool open(const char* path, const FileIdentity& source, std::size_t size);

  // Windows breaks off no write to deliver a signal: nothing is retried.
  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return opened_ == Opened::temporary; }
  bool has_room() override { return room_; }
  bool needs_sync() override;
  bool sync() override;
  bool close() override;
  // Gives the new file the hidden and system attributes of the file it replaces (ReplaceFile
  // does on Windows, not every implementation of it does), and checks that they took; cuts a
  // file written in place to the new length.
  bool finish_content() override;
  bool put_in_place() override;
  void discard() override;
  void sync_directory() override;
  void release() override {}

 private:
  // What the open made of the target.
  enum class Opened {
    temporary,  // a fresh file beside the target, put in its place when complete
    in_place,   // an existing file written directly, locked while open, cut after the last write
    device,     // a character device (NUL, CON, COM1), written directly
  };

  bool open_existing(HANDLE handle, const FileIdentity& source);
  bool take_route(TargetFacts facts, const FileIdentity& source);
  bool spell_as_directory();
  bool create_temporary();
  bool open_in_place(const FileIdentity& source);
  bool move_new();
  bool replace_existing();
  bool is_old_file(const wchar_t* path) const;
  RoomReport free_space(std::uint64_t held) const;

  ReplaceCall replace_;
  SetInfoCall set_info_;
  int fd_ = -1;
  Opened opened_ = Opened::temporary;
  std::size_t size_ = 0;  // of the whole new content
  bool room_ = true;      // whether the new content is known to fit
  // The existing file: which it is, and its attributes; unknown for a new target.
  FileIdentity old_identity_;
  DWORD old_attributes_ = 0;
  char final_path_[kUtf8PathCapacity] = {};
  char temp_path_[kUtf8PathCapacity] = {};
};

}  // namespace mivlo
