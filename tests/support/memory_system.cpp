/*
 * Gives each known name its own byte vector and a table entry that points into it, then hands the
 * table to MemoryFiles, so the test reads and sets those same buffers through put() and content().
 */
#include "support/memory_system.h"

#include <algorithm>
#include <cstdlib>

namespace mivlo::test {

// storage_ is sized from names_ in the initialiser list, which works because names_ is declared,
// and so initialised, first.
MemorySystem::MemorySystem(std::vector<std::string> names)
    : names_(std::move(names)), storage_(names_.size()) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    storage_[i].resize(kV2MaxSize);
    table_.push_back({names_[i].c_str(), storage_[i].data(), storage_[i].size(), 0, false});
  }
  files_ = std::make_unique<MemoryFiles>(table_.data(), table_.size());
}

void MemorySystem::put(const std::string& name, const Bytes& content) {
  const std::size_t i = index_of(name);
  MemoryFile& f = table_[i];
  Bytes& storage = storage_[i];
  storage.assign(content.begin(), content.end());
  // Content shorter than kV2MaxSize is padded up to it, so the file can still grow to a whole
  // version-2 file; longer content keeps its own length as capacity.
  storage.resize(std::max(content.size(), kV2MaxSize));
  // The pointer and capacity are taken again because assign and resize may have moved the storage.
  f.bytes = storage.data();
  f.capacity = storage.size();
  f.size = content.size();
  f.exists = true;
}

std::optional<Bytes> MemorySystem::content(const std::string& name) const {
  const MemoryFile& f = table_[index_of(name)];
  if (!f.exists) return std::nullopt;
  return Bytes(f.bytes, f.bytes + f.size);
}

std::size_t MemorySystem::index_of(const std::string& name) const {
  const auto at = std::find(names_.begin(), names_.end(), name);
  if (at == names_.end()) std::abort();  // a name the test never gave
  return static_cast<std::size_t>(at - names_.begin());
}

}  // namespace mivlo::test
