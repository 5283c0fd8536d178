// What the conversion asks of a system's files: the version-1 file to read and the target to
// write. Each system gives one `Files` object; the files it opens are objects of that system,
// holding its state (a descriptor and a directory, a handle, a DOS attribute word) where the
// portable code never sees it. A test puts a twin in front of the system's object that fails
// any chosen call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivlo {

// Which file a name stands for, whatever name or link reached it: the volume and the file's
// number on it, as the system tells them. Unknown where the system has no such numbers. A
// system whose numbers need more than this to compare (a layered view) compares them itself.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool known = false;

  bool same_as(const FileIdentity& other) const {
    return known && other.known && volume == other.volume && file == other.file;
  }
};

// The version-1 file, open for reading.
class OldFile {
 public:
  // One read of at most `size` bytes: the number read, 0 at the end, -1 on an error. A read
  // that a signal broke off is retried, not reported.
  virtual std::ptrdiff_t read(void* data, std::size_t size) = 0;
  virtual void close() = 0;
  // A regular file may be read ahead in large blocks; from anything else (a pipe, a terminal,
  // a device) no byte past the last record is taken, so what follows stays for the next reader.
  virtual bool read_ahead() const = 0;
  virtual FileIdentity identity() const = 0;

 protected:
  ~OldFile() = default;
};

// Where the new content goes: a temporary file that takes the target's place once it is
// complete, or the target itself written where it stands (a device, a pipe, a descriptor the
// program already holds, an existing file that cannot be replaced, a new file in a directory
// from which no temporary file could be removed again).
class Target {
 public:
  // Stores up to `size` bytes: the number stored (0 when none could be), or -1 on an error. A
  // write that a signal broke off is retried, not reported.
  virtual std::ptrdiff_t write(const void* data, std::size_t size) = 0;
  virtual bool is_temporary() const = 0;
  // Whether the whole new content, of the size the target was opened for, is known to fit,
  // asked before the first write: where it does not, nothing is written and the target stays as
  // it was. A file written where it stands has its room reserved by then; a temporary file too,
  // where the system can reserve room.
  virtual bool has_room() = 0;
  // Whether what is written lives on a disk and must reach stable storage before success is
  // reported (not a terminal, a pipe or a device such as NUL).
  virtual bool needs_sync() = 0;
  virtual bool sync() = 0;
  // Closes what was written (a descriptor the program inherited stays open). False when the
  // close reports an error; closing again does nothing and succeeds.
  virtual bool close() = 0;
  // After the last record and before the sync: a temporary file gets back what writing undid;
  // a file written where it stands is cut to the length of the new content. False when that
  // cannot be done.
  virtual bool finish_content() = 0;
  // Whether a closed temporary file is read back before it takes the target's place: where a
  // file layer may report a write it could not store as done (a folder drive on a full host
  // disk under DOS), only the file read back shows it.
  virtual bool reads_back() const { return false; }
  // The closed temporary file opened for reading from its start; null when it cannot be.
  virtual OldFile* reopen() { return nullptr; }
  // A closed temporary file takes the target's place. False when it cannot: the target is as
  // it was, and the temporary file is discarded; only where a system's swap stopped half way
  // and the old file could not be put back under its name does the temporary file stay, as the
  // only copy of the new content.
  virtual bool put_in_place() = 0;
  // Gives up after a failure, at any step before the content takes the target's place: closes
  // what is still open, takes back what the run made and lets go of all the open held. A
  // temporary file is removed; a new file made directly is emptied, since its entry cannot be
  // removed; a file written where it stood stays as the failure left it.
  virtual void discard() = 0;
  // The one step after the swap, on every system: makes the new name (and what it names)
  // durable, best effort, since the content is already in place. Where a system's swap is
  // durable when it returns, or it has no call for a directory, there is nothing to do.
  virtual void sync_directory() = 0;
  // The last step where the target was not given up (a file written where it stands, once
  // closed; a temporary file, once put_in_place has answered): lets go of whatever the open held
  // besides the file (its directory, say), which the steps after the close still needed.
  virtual void release() = 0;

 protected:
  ~Target() = default;
};

class Files {
 public:
  // Opens the old file for reading, byte for byte; null when it cannot be opened or names a
  // directory.
  virtual OldFile* open_old(const char* path) = 0;
  // Opens where the new content goes; null when the path cannot be written: a directory, a
  // missing directory, a read-only file, a loop of links, a link that may not be followed, or
  // a file that could only be written in place while it is `source`, the version-1 file.
  // `size` is that of the whole new content, known before anything is written.
  virtual Target* open_target(const char* path, const FileIdentity& source, std::size_t size) = 0;

 protected:
  ~Files() = default;
};

// The files service of a program that only reads (mivlo-show): old files open, targets never,
// so that no code that writes is part of it.
template <class Old>
class OldFilesOnly final : public Files {
 public:
  OldFile* open_old(const char* path) override { return old_.open(path) ? &old_ : nullptr; }
  Target* open_target(const char*, const FileIdentity&, std::size_t) override { return nullptr; }

 private:
  Old old_;
};

// The files service of a system that opens one old file and one target at a time, both kept
// here: `Old` and `New` are the system's own classes, each with an open() that gives false
// when the file cannot be opened. What the target needs besides (a system call to use, say)
// is handed to its constructor.
template <class Old, class New>
class OneOfEach final : public Files {
 public:
  template <class... TargetArgs>
  explicit OneOfEach(TargetArgs&&... args) : target_(static_cast<TargetArgs&&>(args)...) {}

  OldFile* open_old(const char* path) override { return old_.open(path) ? &old_ : nullptr; }
  Target* open_target(const char* path, const FileIdentity& source, std::size_t size) override {
    return target_.open(path, source, size) ? &target_ : nullptr;
  }

 private:
  Old old_;
  New target_;
};

}  // namespace mivlo
