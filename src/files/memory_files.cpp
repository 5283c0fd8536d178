/*
 * In-memory files. An old file reads straight from the caller's bytes, while a target collects
 * writes in its own buffer and copies them into the file only in put_in_place. The service finds a
 * file by exact name in the table.
 */
#include "files/memory_files.h"

#include <cstring>

namespace mivlo {

void MemoryOldFile::open(const MemoryFile& file, std::uint64_t number) {
  file_ = &file;
  position_ = 0;
  identity_ = FileIdentity{.file = number, .known = true};
}

std::ptrdiff_t MemoryOldFile::read(void* data, std::size_t size) {
  const std::size_t left = file_->size - position_;
  // The read is clamped to what is left, so a read at the end gives 0.
  const std::size_t n = size < left ? size : left;
  std::memcpy(data, file_->bytes + position_, n);
  position_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

void MemoryTarget::open(MemoryFile& file) {
  file_ = &file;
  size_ = 0;
}

std::ptrdiff_t MemoryTarget::write(const void* data, std::size_t size) {
  const std::size_t room = sizeof held_ - size_;
  // A write past the buffer stores only what fits; a full buffer returns 0, which write_whole
  // treats as failure.
  const std::size_t n = size < room ? size : room;
  std::memcpy(held_ + size_, data, n);
  size_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

bool MemoryTarget::put_in_place() {
  // Capacity is checked only here, so content that is too large leaves the file's bytes untouched.
  if (size_ > file_->capacity) {
    discard();
    return false;
  }
  std::memcpy(file_->bytes, held_, size_);
  file_->size = size_;
  file_->exists = true;
  return true;
}

MemoryFile* MemoryFiles::find(const char* name) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (std::strcmp(files_[i].name, name) == 0) return &files_[i];
  }
  return nullptr;
}

OldFile* MemoryFiles::open_old(const char* path) {
  const MemoryFile* file = find(path);
  if (file == nullptr || !file->exists) return nullptr;
  // The file's place in the table is its number, as an inode is.
  old_.open(*file, static_cast<std::uint64_t>(file - files_) + 1);
  return &old_;
}

Target* MemoryFiles::open_target(const char* path, const FileIdentity&, std::size_t) {
  MemoryFile* file = find(path);
  if (file == nullptr) return nullptr;
  target_.open(*file);
  return &target_;
}

}  // namespace mivlo
