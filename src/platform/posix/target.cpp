#include "platform/posix/target.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "platform/posix/identity.h"
#include "platform/posix/in_place.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/retried.h"
#include "platform/posix/room.h"
#include "platform/posix/trust.h"

namespace mivlo {

namespace {

std::uint32_t entropy() {
  std::uint32_t word = 0;
  if (::getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) {
    return word;
  }
  return static_cast<std::uint32_t>(::getpid()) ^ static_cast<std::uint32_t>(::time(nullptr));
}

// A descriptor written where it stands must not be the version-1 file (or the disk it was read
// from): a failed write would leave a fragment of the only copy.
bool is_source(int fd, const FileIdentity& source) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return false;
  return same_file(identity_of(fd, st), source);
}

}  // namespace

bool PosixTarget::open(const char* path, const FileIdentity& source, std::size_t size) {
  fd_ = -1;
  size_ = size;
  room_ = true;
  opened_ = Opened::temporary;
  dir_fd_ = -1;
  keep_fd_ = -1;
  set_id_mode_ = 0;
  through_link_ = false;
  if (path[0] == '\0') return false;

  const int inherited = inherited_descriptor(path);
  if (inherited >= 0 && ::fcntl(inherited, F_GETFL) >= 0) return open_inherited(inherited, source);

  Located where;
  if (!locate(path, where)) return false;
  dir_fd_ = where.dir_fd;
  std::memcpy(name_, where.name, sizeof name_);
  if (where.own_descriptor >= 0) {
    release();
    return open_inherited(where.own_descriptor, source);
  }
  // A link of the kernel's is followed to its file, which is written where it stands.
  through_link_ = where.through_kernel_link;
  bool ready = false;
  struct stat st;
  if (::fstatat(dir_fd_, name_, &st, through_link_ ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    ready = errno == ENOENT && !through_link_ && open_new();
  } else if (S_ISREG(st.st_mode)) {
    ready = open_existing(st, source);
  } else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
    const TargetFacts facts = {.target = TargetFile::device,
                               .writable = may_write(dir_fd_, name_, st, no_follow()),
                               .trusted = through_link_ || is_trusted_entry(dir_fd_, st)};
    ready = choose_route(facts) == Route::in_place && open_device(source);
  }
  if (!ready) {
    release();
  } else if (opened_ == Opened::temporary || opened_ == Opened::created) {
    // Only the reservation is asked: the free space that a file system reserving nothing
    // reports (some FUSE ones report none) does not turn away a file its writes would take.
    room_ = has_room_for(Written::new_file, size_, {.reservation = reserve_room(fd_, size_)});
  }
  return ready;
}

// A descriptor the program already holds (/dev/stdout, /dev/fd/N): written as it stands.
bool PosixTarget::open_inherited(int fd, const FileIdentity& source) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  fd_ = fd;
  opened_ = Opened::inherited;
  return (flags & O_ACCMODE) != O_RDONLY && !is_source(fd, source);
}

// What a plain create would make: the umask applies, or the directory's default ACL.
bool PosixTarget::open_new() {
  TargetFacts facts = {.writable = true, .trusted = true, .attributes_kept = true};
  facts.new_file = keeps_entries()          ? NewFile::not_removable
                   : create_temporary(0666) ? NewFile::made
                                            : NewFile::failed;
  switch (choose_route(facts)) {
    case Route::replace:
      return true;
    case Route::in_place:
      return create_directly();
    case Route::refuse:
      break;
  }
  if (facts.new_file == NewFile::made) discard_temporary();
  return false;
}

// In a directory that keeps every entry, a temporary file could never go again: the file is
// made under its own name, and emptied should writing it fail, an empty entry being all that
// can remain.
bool PosixTarget::create_directly() {
  fd_ = ::openat(dir_fd_, name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  opened_ = Opened::created;
  keep_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (keep_fd_ >= 0) return true;
  close();  // an empty entry, which cannot be removed
  return false;
}

// Whether the directory keeps every entry made in it (append-only): entries can be made, never
// removed or renamed. Asked of the path, so that a directory the user may write and search but
// not read answers too. A file system without the flag (FUSE, vfat, NFS) leaves it out of the
// mask: an ordinary directory. Only where the question fails is the answer unknown, and then
// taken as yes: no temporary file is made that might never go again.
bool PosixTarget::keeps_entries() const {
  struct statx status;
  if (::statx(dir_fd_, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &status) != 0) return true;
  return (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// An existing regular file that we may write: replaced by a new file that carries all of its
// attributes, or written in place where that cannot be (a directory we may not write, an owner
// or group we cannot give).
bool PosixTarget::open_existing(const struct stat& named, const FileIdentity& source) {
  TargetFacts facts = {.target = TargetFile::regular};
  facts.writable = may_write(dir_fd_, name_, named, no_follow());
  struct stat st = named;
  if (facts.writable) {
    // Opened as it stands, only to read its attributes and to know it by its inode.
    const int peek = no_follow() | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int existing = ::openat(dir_fd_, name_, O_RDONLY | peek);
    if (existing < 0 && errno == EACCES) existing = ::openat(dir_fd_, name_, O_WRONLY | peek);
    if (existing < 0) return false;
    if (::fstat(existing, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(existing);
      return false;
    }
    // A file reached through a link of the kernel's has no directory of ours to be replaced in.
    facts.trusted = through_link_ || is_trusted_entry(dir_fd_, st);
    facts.same_file = same_file(identity_of(existing, st), source);
    facts.new_file = NewFile::not_writable;
    if (facts.trusted && !through_link_) {
      facts.new_file = make_replacement(existing, st, facts.attributes_kept);
    }
    ::close(existing);
  }

  switch (choose_route(facts)) {
    case Route::replace:
      set_id_mode_ = (st.st_mode & (S_ISUID | S_ISGID)) != 0 ? st.st_mode & 07777 : 0;
      return true;
    case Route::in_place:
      fd_ = open_in_place(dir_fd_, name_, st, no_follow());
      opened_ = Opened::in_place;
      if (fd_ < 0) return false;
      room_ = has_room_in_place(static_cast<std::size_t>(st.st_size));
      return true;
    case Route::refuse:
      break;
  }
  if (facts.new_file == NewFile::made) discard_temporary();
  return false;
}

NewFile PosixTarget::make_replacement(int existing, const struct stat& st, bool& attributes_kept) {
  if (!can_keep_owner(st)) return NewFile::owner_not_kept;
  if (keeps_entries()) return NewFile::not_removable;
  if (!create_temporary(S_IRUSR | S_IWUSR)) {
    // Only a directory we may not write (or one mounted read-only around a writable file)
    // keeps a new file out; any other reason (a full disk, say) would fail a write in place too.
    return errno == EACCES || errno == EPERM || errno == EROFS ? NewFile::not_writable
                                                               : NewFile::failed;
  }
  switch (keep_attributes(existing, st, fd_, calls_)) {
    case Kept::all:
      attributes_kept = true;
      return NewFile::made;
    case Kept::not_owner:
      discard_temporary();
      return NewFile::owner_not_kept;
    case Kept::refused:
      break;
  }
  return NewFile::made;
}

// Room for the new content before a byte of the old one changes.
bool PosixTarget::has_room_in_place(std::size_t old_size) const {
  const std::uint64_t needed = room_needed(Written::in_place, old_size, size_);
  RoomReport report = {.reservation = reserve_room(fd_, static_cast<std::size_t>(needed))};
  if (report.reservation == Reservation::unsupported) read_free_space(fd_, report);
  return has_room_for(Written::in_place, needed, report);
}

// A device or FIFO: written directly, never replaced.
bool PosixTarget::open_device(const FileIdentity& source) {
  fd_ = ::openat(dir_fd_, name_, O_WRONLY | no_follow() | O_NOCTTY | O_CLOEXEC);
  opened_ = Opened::device;
  if (fd_ < 0) return false;
  if (!is_source(fd_, source)) return true;
  close();
  return false;
}

// Creates ".<name>.<random>.tmp" beside the final file, exclusively, with `mode` as a create's.
// The ending signals are held off from now until the file is put in place or removed.
bool PosixTarget::create_temporary(mode_t mode) {
  signals_.hold();
  const bool made = make_under_free_name(entropy(), [&](std::uint32_t number) {
    temporary_name(name_, number, temp_name_, sizeof temp_name_);
    fd_ = ::openat(dir_fd_, temp_name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd_ >= 0 ? Made::made : errno == EEXIST ? Made::exists : Made::failed;
  });
  if (made) {
    opened_ = Opened::temporary;
    return true;
  }
  const int error = errno;
  signals_.let_through();
  errno = error;
  return false;
}

// Gives up the temporary file but keeps the directory, for a write in place after it.
void PosixTarget::discard_temporary() {
  close();
  take_back();
}

std::ptrdiff_t PosixTarget::write(const void* data, std::size_t size) {
  return retried([&] { return ::write(fd_, data, size); });
}

bool PosixTarget::needs_sync() {
  struct stat st;
  return ::fstat(fd_, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

bool PosixTarget::sync() {
  return ::fsync(fd_) == 0;
}

bool PosixTarget::close() {
  // A descriptor the program inherited is not its to close.
  const int fd = opened_ == Opened::inherited ? -1 : fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

bool PosixTarget::finish_content() {
  if (opened_ == Opened::in_place) {
    // What is left of the old content past the new goes, now that all of the new is written.
    const off_t written = ::lseek(fd_, 0, SEEK_CUR);
    return written >= 0 && ::ftruncate(fd_, written) == 0;
  }
  // A write by anyone but root clears the set-ID bits: they go back once the content is written.
  return set_id_mode_ == 0 || set_mode(fd_, set_id_mode_, calls_);
}

bool PosixTarget::put_in_place() {
  // A signal that came while the file was written ends the run before the target is touched.
  const bool renamed =
      !signals_.ending_signal_pending() && ::renameat(dir_fd_, temp_name_, dir_fd_, name_) == 0;
  if (!renamed) ::unlinkat(dir_fd_, temp_name_, 0);
  signals_.let_through();
  return renamed;
}

void PosixTarget::discard() {
  close();
  take_back();
  release();
}

// A file made directly is emptied and synced; a temporary file is removed, and the signals held
// off for it come through.
void PosixTarget::take_back() {
  if (opened_ == Opened::created) {
    if (keep_fd_ >= 0 && ::ftruncate(keep_fd_, 0) == 0) ::fsync(keep_fd_);
    return;
  }
  if (opened_ != Opened::temporary) return;
  ::unlinkat(dir_fd_, temp_name_, 0);
  signals_.let_through();
}

// After the rename, the target's entry must be on the disk before success is reported. Linux
// vfat keeps the renamed entry dirty with the file, not the directory, so the file is synced by
// its new name first; an fsync of the directory alone left that entry out for about 30 s.
void PosixTarget::sync_directory() {
  const int peek = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int target = ::openat(dir_fd_, name_, O_RDONLY | peek);
  if (target < 0 && errno == EACCES) target = ::openat(dir_fd_, name_, O_WRONLY | peek);
  if (target >= 0) {
    ::fsync(target);  // best effort, as below
    ::close(target);
  }
  // The held descriptor only names the directory; syncing needs it open.
  const int fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the new content is already in place
  ::close(fd);
}

void PosixTarget::release() {
  signals_.let_through();
  for (int* fd : {&dir_fd_, &keep_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace mivlo
