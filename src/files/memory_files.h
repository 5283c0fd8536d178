// A system whose files are byte arrays of the caller's: the tests' system, and the one of a host
// without a file system, whose files are handed over as bytes, behind the same interfaces as
// every system's. A name opens the file of exactly that name; there are no directories and
// no drives.
#pragma once

#include <cstddef>

#include "files/file_service.h"
#include "records/format.h"
#include "records/layouts.h"

namespace mivlo {

// One file: its name, and its content in storage of the caller's.
struct MemoryFile {
  const char* name;
  Byte* bytes;
  std::size_t capacity;  // the most it can hold
  std::size_t size;      // what it holds
  bool exists;           // false: no such file yet; a target of its name creates it
};

// Reads a file's content from the start; read ahead like a regular file.
class MemoryOldFile final : public OldFile {
 public:
  void open(const MemoryFile& file, std::uint64_t number);

  std::ptrdiff_t read(void* data, std::size_t size) override;
  void close() override {}
  bool read_ahead() const override { return true; }
  FileIdentity identity() const override { return identity_; }

 private:
  const MemoryFile* file_ = nullptr;
  std::size_t position_ = 0;
  FileIdentity identity_;
};

// The new content is held apart, as in a temporary file, and takes the file's place only once
// complete: a failure leaves the file as it was. It holds the largest version-2 file; a write
// beyond that stores nothing, as on a full disk.
class MemoryTarget final : public Target {
 public:
  void open(MemoryFile& file);

  std::ptrdiff_t write(const void* data, std::size_t size) override;
  bool is_temporary() const override { return true; }
  // Its room is the file's storage, known only once the content is: put_in_place says.
  bool has_room() override { return true; }
  bool needs_sync() override { return true; }
  bool sync() override { return true; }
  bool close() override { return true; }
  bool finish_content() override { return true; }
  // False when the file's storage cannot take the new content.
  bool put_in_place() override;
  void discard() override { size_ = 0; }
  void sync_directory() override {}
  void release() override {}

 private:
  MemoryFile* file_ = nullptr;
  Byte held_[kV2MaxSize];
  std::size_t size_ = 0;
};

// The files service over a table of files; one old file and one target open at a time.
class MemoryFiles final : public Files {
 public:
  MemoryFiles(MemoryFile* files, std::size_t count) : files_(files), count_(count) {}

  // Null for a name not in the table, and for an old file that does not exist.
  OldFile* open_old(const char* path) override;
  // Null for a name not in the table: a path whose directory does not exist.
  Target* open_target(const char* path, const FileIdentity& source, std::size_t size) override;

 private:
  MemoryFile* find(const char* name) const;

  MemoryFile* files_;
  std::size_t count_;
  MemoryOldFile old_;
  MemoryTarget target_;
};

}  // namespace mivlo
