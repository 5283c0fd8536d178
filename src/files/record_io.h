// Whole-record reads and writes: a record moves completely or the operation fails.
#pragma once

#include <cstddef>

#include "files/file_service.h"
#include "records/layouts.h"

namespace mivlo {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next `size` bytes in one piece (a record, or a section's records back to back), valid
  // until the next call; null when the data ends before they are complete, or on an error.
  virtual const Byte* next_bytes(std::size_t size) = 0;
  // The most bytes next_bytes can give in one piece.
  virtual std::size_t capacity() const = 0;

  // Copies the next record into `dst`; false as for next_bytes.
  bool read_record(Byte* dst, std::size_t size);
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Stores all `size` bytes, or gives false.
  virtual bool write_record(const Byte* src, std::size_t size) = 0;
};

// Writes until the whole record is stored; fails on an error or a write that makes no progress.
bool write_whole(Target& target, const Byte* src, std::size_t size);

// Reads the old file into a buffer of the caller's. Where the file may be read ahead (a regular
// file) it reads in large blocks, so that records cost no system call of their own; elsewhere
// it asks for no byte beyond what was asked of it, so a pipe or a terminal keeps what follows
// the file. A read that delivers part of what is missing is continued; it reads only while
// what was asked for is incomplete, so it never waits for data beyond it.
class FileSource final : public RecordSource {
 public:
  FileSource(OldFile& file, Byte* buffer, std::size_t capacity)
      : file_(file), buffer_(buffer), capacity_(capacity), read_ahead_(file.read_ahead()) {}
  const Byte* next_bytes(std::size_t size) override;
  std::size_t capacity() const override { return capacity_; }

 private:
  OldFile& file_;
  Byte* buffer_;
  std::size_t capacity_;
  bool read_ahead_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;    // end of the bytes read
};

class TargetSink final : public RecordSink {
 public:
  explicit TargetSink(Target& target) : target_(target) {}
  bool write_record(const Byte* src, std::size_t size) override {
    return write_whole(target_, src, size);
  }

 private:
  Target& target_;
};

// A version-1 file held in memory.
class MemorySource final : public RecordSource {
 public:
  MemorySource(const Byte* data, std::size_t size) : data_(data), size_(size) {}
  const Byte* next_bytes(std::size_t size) override;
  std::size_t capacity() const override { return size_; }

 private:
  const Byte* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace mivlo
