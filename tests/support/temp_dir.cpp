#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace mivlo::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() / ("mivlo-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(path, error)) {
      path_ = path.generic_string();
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  // A test may have left a directory without write or search permission. Links are left alone:
  // a change of permissions would reach the file they name, which may lie outside.
  std::error_code error;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto it = fs::recursive_directory_iterator(path_, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(path_, error);
}

std::set<std::string> TempDir::entries() const {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path_, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace mivlo::test
