// The in-memory system for tests: files by name, each with room for the largest file of either
// version, created or given content by the test.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/memory_files.h"
#include "support/v1_fixture.h"

namespace mivlo::test {

class MemorySystem {
 public:
  // The names the system knows; none of them exists yet. Any other name is a missing directory.
  explicit MemorySystem(std::vector<std::string> names);

  // Makes the file exist with this content.
  void put(const std::string& name, const Bytes& content);
  // Its content; nothing when it does not exist.
  std::optional<Bytes> content(const std::string& name) const;

  Files& files() { return *files_; }

 private:
  std::size_t index_of(const std::string& name) const;

  std::vector<std::string> names_;
  std::vector<Bytes> storage_;
  std::vector<MemoryFile> table_;
  std::unique_ptr<MemoryFiles> files_;  // holds a whole version-2 file: not on the stack
};

}  // namespace mivlo::test
