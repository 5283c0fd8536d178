// Whole-record reads and writes: a record moves completely or the operation fails.
#pragma once

#include <cstddef>

#include "files/file_ops.h"
#include "records/layouts.h"

namespace mivlo {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Fills all `size` bytes, or gives false (end of data first, or an error).
  virtual bool read_record(Byte* dst, std::size_t size) = 0;
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Stores all `size` bytes, or gives false.
  virtual bool write_record(const Byte* src, std::size_t size) = 0;
};

// Reads until the record is full: a read interrupted by a signal is retried and a partial
// read (pipe, terminal, FIFO) is continued. Fails at the end of the file or on an error.
bool read_whole(int fd, Byte* dst, std::size_t size);

// Writes until the whole record is stored; fails on an error or a write that makes no progress.
bool write_whole(const FileOps& ops, int fd, const Byte* src, std::size_t size);

class FdSource final : public RecordSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  bool read_record(Byte* dst, std::size_t size) override { return read_whole(fd_, dst, size); }

 private:
  int fd_;
};

class FdSink final : public RecordSink {
 public:
  FdSink(const FileOps& ops, int fd) : ops_(ops), fd_(fd) {}
  bool write_record(const Byte* src, std::size_t size) override {
    return write_whole(ops_, fd_, src, size);
  }

 private:
  const FileOps& ops_;
  int fd_;
};

// A version-1 file held in memory.
class MemorySource final : public RecordSource {
 public:
  MemorySource(const Byte* data, std::size_t size) : data_(data), size_(size) {}
  bool read_record(Byte* dst, std::size_t size) override;

 private:
  const Byte* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A bounded buffer that takes a version-2 file; a record that does not fit fails.
class MemorySink final : public RecordSink {
 public:
  MemorySink(Byte* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  bool write_record(const Byte* src, std::size_t size) override;
  std::size_t size() const { return size_; }

 private:
  Byte* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace mivlo
