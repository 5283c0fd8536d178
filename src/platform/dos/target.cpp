#include "platform/dos/target.h"

#include <cstring>

#include "files/dos_paths.h"
#include "files/temp_name.h"
#include "platform/dos/cleanup.h"

namespace mivlo {

namespace {

// The time of day as DOS gives it, in hundredths of a second since midnight, to start the
// temporary names from (their digits come from its low bits). Not the BIOS's clock service,
// whose reading clears the flag that tells DOS that midnight has passed, and the date with it.
std::uint32_t time_of_day() {
  // CH hours, CL minutes, DH seconds, DL hundredths.
  const dos::Registers r = dos::int21({.ax = 0x2C00});
  const std::uint32_t seconds = ((r.cx >> 8) * 60u + (r.cx & 0xFF)) * 60u + (r.dx >> 8);
  return seconds * 100u + (r.dx & 0xFF);
}

// The attributes of a file, or DOS's error code when there is none to give.
bool attributes_of(const char* path, std::uint16_t& attributes) {
  const dos::Registers r = dos::path_call({.ax = 0x4300}, path);
  attributes = r.carry ? r.ax : r.cx;
  return !r.carry;
}

bool set_attributes(const char* path, std::uint16_t attributes) {
  return !dos::path_call({.ax = 0x4301, .cx = attributes}, path).carry;
}

bool move_name(const char* from, const char* to) {
  return !dos::path_call({.ax = 0x5600}, from, to).carry;
}

bool remove_name(const char* path) {
  return !dos::path_call({.ax = 0x4100}, path).carry;
}

// The drive a path names for INT 21h 36h: 1 for A:, 0 for the current one.
std::uint16_t drive_number(const char* path) {
  if (path[0] == '\0' || path[1] != ':') return 0;
  return static_cast<std::uint16_t>(((path[0] | 0x20) - 'a' + 1) & 0xFF);
}

// The `attempt`-th candidate of the 8.3 temporary names in the directory of `path`, written
// into `out` with the extension given; false when it does not fit.
bool candidate(const char* path, std::uint32_t seed, unsigned attempt, const char* extension,
               char* out) {
  const std::size_t dir = dos_directory_length(path);
  if (dir + kDosTemporaryNameSize > dos::kPathSize) return false;
  std::memcpy(out, path, dir);
  dos_temporary_name(temporary_number(seed, attempt), out + dir);
  std::memcpy(out + dir + 9, extension, 3);  // after "MIVxxxxx."
  return true;
}

constexpr unsigned kNameAttempts = 32;

}  // namespace

bool DosTarget::open(const char* path, const FileIdentity&, std::size_t size) {
  handle_ = -1;
  size_ = static_cast<std::uint32_t>(size);
  opened_ = Opened::temporary;
  still_open_ = false;
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof final_path_) return false;
  std::memcpy(final_path_, path, length + 1);

  // Whether a name is a device is DOS's to say, in every directory: open it and ask. Any other
  // name is a file, whatever it looks like (COM5.RES, LPT4.RES). Opened for writing, as the
  // target is written: a file DOS will not open so is refused, also where no read-only
  // attribute shows it (a host file the user may not write, behind a DOSBox folder drive).
  // DOS has no owners and no sticky directories: every file is trusted, no owner needs keeping,
  // and a new file takes the old one's hidden and system attributes. It never writes a file in
  // place: its full disks may take a write over the directory and report success.
  TargetFacts facts = {.trusted = true, .attributes_kept = true, .in_place_allowed = false};
  const dos::Registers as_it_stands = dos::path_call({.ax = 0x3D01}, path);
  if (!as_it_stands.carry) {
    if (dos::is_device(as_it_stands.ax)) {
      facts.target = TargetFile::device;
      facts.writable = true;
      if (choose_route(facts) == Route::in_place) {
        opened_ = Opened::device;
        handle_ = as_it_stands.ax;
        return true;
      }
    }
    dos::close_handle(as_it_stands.ax);  // nothing written: the file stays as it was
  }
  if (names_no_file(path)) return false;  // names a directory

  std::uint16_t found;
  existed_ = attributes_of(path, found);
  // No such file is a target to be created; any other failure (no such directory) refuses it.
  if (!existed_ && found != dos::kFileNotFound) return false;
  facts.target = existed_ ? TargetFile::regular : TargetFile::absent;
  attributes_ = existed_ ? found : 0;
  facts.writable = !(existed_ && as_it_stands.carry) &&
                   (attributes_ & (dos::kReadOnly | dos::kVolumeLabel | dos::kDirectory)) == 0;
  if (facts.writable) {
    if (!disk_has_room()) {
      opened_ = Opened::no_room;
      return true;
    }
    facts.new_file = make_temporary() ? NewFile::made : NewFile::failed;
    // The directory took its new entries (growing by a cluster, for a subdirectory that was
    // full): what is left must still take the whole file.
    if (facts.new_file == NewFile::made && !disk_has_room()) {
      drop_temporary();
      opened_ = Opened::no_room;
      return true;
    }
  }
  if (choose_route(facts) == Route::replace) return true;
  if (facts.new_file == NewFile::made) drop_temporary();
  return false;
}

// The temporary file, and the directory entry the swap needs beside it.
bool DosTarget::make_temporary() {
  if (!create_temporary()) return false;
  if (has_spare_entry()) return true;
  drop_temporary();
  return false;
}

// The free clusters of the target's drive must take the whole file: a full diskette may take a
// write into cluster 0, over its root directory, and report success, and nothing read
// afterwards shows it. The target's own clusters do not count: it is deleted only at the end.
bool DosTarget::disk_has_room() {
  const dos::Registers space = dos::int21({.ax = 0x3600, .dx = drive_number(final_path_)});
  const std::uint32_t cluster = std::uint32_t{space.ax} * space.cx;
  // No such drive: the create says so.
  if (space.ax == 0xFFFF || cluster == 0) return true;
  return (size_ + cluster - 1) / cluster <= space.bx;
}

// A file made new in the target's directory, "MIVxxxxx." and `extension`, its name put in
// `path`: created only where no file of that name exists, by DOS itself from DOS 3 on (5Bh);
// DOS 2 knows only the plain create (3Ch), which empties a file of that name, so the name is
// first looked up. The handle, or -1.
int DosTarget::create_fresh(const char* extension, char* path) {
  const bool create_new = dos::version() >= dos::kVersion3;
  const std::uint32_t seed = time_of_day();
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!candidate(final_path_, seed, attempt, extension, path)) return -1;
    std::uint16_t ignored;
    if (!create_new && attributes_of(path, ignored)) continue;  // taken
    const dos::Registers r = dos::path_call(
        {.ax = static_cast<std::uint16_t>(create_new ? 0x5B00 : 0x3C00), .cx = 0}, path);
    if (!r.carry) return r.ax;
    if (!create_new || r.ax != dos::kFileExists) return -1;  // taken: try another name
  }
  return -1;
}

bool DosTarget::create_temporary() {
  const int handle = create_fresh("TMP", temp_path_);
  if (handle < 0) return false;
  handle_ = handle;
  std::memcpy(g_cleanup_path, temp_path_, sizeof g_cleanup_path);
  g_cleanup_handle = static_cast<std::uint16_t>(handle);
  g_cleanup_armed = 1;
  verify_on();
  return true;
}

// Whether the directory takes one more entry beside the temporary file: the rename that puts
// the new file in place adds its entry before it removes the old one on some DOS versions
// (DOSBox's), so a directory with room for the temporary file alone would refuse it at the
// end. An empty file made and deleted again shows it; its entry stays free for the rename.
bool DosTarget::has_spare_entry() {
  hold_control_c();
  const int probe = create_fresh("OLD", aside_path_);
  if (probe >= 0) {
    dos::close_handle(probe);
    remove_name(aside_path_);
  }
  release_control_c();
  return probe >= 0;
}

// The temporary file, nothing written to it yet, closed and deleted.
void DosTarget::drop_temporary() {
  dos::close_handle(handle_);
  handle_ = -1;
  g_cleanup_handle = 0;
  restore_verify();
  discard();
}

std::ptrdiff_t DosTarget::write(const void* data, std::size_t size) {
  // A write of 0 bytes would truncate the file: never asked for, never passed on.
  if (size == 0) return 0;
  return dos::transfer(0x4000, handle_, data, size);
}

bool DosTarget::sync() {
  // Commit exists from DOS 3.3; before it, a closed handle is all DOS offers.
  if (dos::version() < dos::kVersion33) return true;
  return !dos::int21({.ax = 0x6800, .bx = static_cast<std::uint16_t>(handle_)}).carry;
}

bool DosTarget::close() {
  const int handle = handle_;
  handle_ = -1;
  if (handle < 0) return true;
  bool closed = dos::close_handle(handle);
  if (opened_ != Opened::temporary) return closed;
  if (!closed) {
    // DOS may still hold the file open (a redirector or a driver that refused the close), and
    // then writes its directory entry back when the program ends: deleted under the handle, the
    // file would come back over clusters marked free. Emptied through the handle first, it
    // holds none; deleted only once a close succeeds.
    dos::int21({.ax = 0x4200, .bx = static_cast<std::uint16_t>(handle)});
    dos::transfer(0x4000, handle, nullptr, 0);
    still_open_ = !dos::close_handle(handle);
  }
  if (!still_open_) g_cleanup_handle = 0;
  restore_verify();
  return closed;
}

// The closed file as DOS now gives it, to the end its directory entry gives; Ctrl+C closes it
// before the file is deleted.
OldFile* DosTarget::reopen() {
  if (!written_.file.open(temp_path_)) return nullptr;
  g_cleanup_handle = static_cast<std::uint16_t>(written_.file.handle());
  return &written_;
}

void DosTarget::Written::close() {
  file.close();
  g_cleanup_handle = 0;
}

bool DosTarget::put_in_place() {
  bool placed;
  if (!existed_) {
    placed = move_name(temp_path_, final_path_);
  } else {
    hold_control_c();
    // Hidden and system go onto the new file before it takes the name; DOS set its archive
    // bit when it made it, as for any file written.
    const std::uint16_t kept = attributes_ & (dos::kHidden | dos::kSystem);
    placed =
        (kept == 0 || set_attributes(temp_path_, kept | dos::kArchive)) && name_aside() && swap();
  }
  if (placed) {
    g_cleanup_armed = 0;
  } else {
    discard();
  }
  release_control_c();
  return placed;
}

// A free name for the old file while the new one takes its name. Rename never replaces a
// file, so a name taken since it was looked up fails the rename, not another file.
bool DosTarget::name_aside() {
  const std::uint32_t seed = time_of_day();
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::uint16_t error;
    if (!candidate(final_path_, seed, attempt, "OLD", aside_path_)) return false;
    if (!attributes_of(aside_path_, error)) return error == dos::kFileNotFound;
  }
  return false;
}

// The old file has a name at every step: its own, then the aside name while the new file takes
// its own, until it is deleted. A step that fails puts it back, the new file under its
// temporary name, to be discarded.
bool DosTarget::swap() {
  if (!move_name(final_path_, aside_path_)) return false;
  if (move_name(temp_path_, final_path_)) {
    if (remove_aside()) return true;
    if (!move_name(final_path_, temp_path_)) {
      // The new file keeps the name and the old one stays aside: nothing is deleted.
      g_cleanup_armed = 0;
      return false;
    }
  }
  // Where the old file cannot have its name back, the new one is not discarded either.
  if (!move_name(aside_path_, final_path_)) g_cleanup_armed = 0;
  return false;
}

// Hidden and system attributes come off first, so that the delete does not depend on how a DOS
// treats such files (as for the temporary file in discard); they go back if it fails.
bool DosTarget::remove_aside() {
  const bool marked = (attributes_ & (dos::kHidden | dos::kSystem)) != 0;
  if (marked && !set_attributes(aside_path_, 0)) return false;
  if (remove_name(aside_path_)) return true;
  if (marked) set_attributes(aside_path_, attributes_);
  return false;
}

void DosTarget::discard() {
  close();
  // A file DOS still holds open stays, emptied (close): DOS writes its entry back at the end.
  if (g_cleanup_armed && !still_open_) {
    set_attributes(temp_path_, 0);  // it may have been given the target's hidden and system
    remove_name(temp_path_);
  }
  g_cleanup_armed = 0;
}

}  // namespace mivlo
