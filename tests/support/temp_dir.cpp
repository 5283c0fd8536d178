#include "support/temp_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace mivlo::test {

TempDir::TempDir() {
  char pattern[] = "/tmp/mivlo-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  for (const std::string& name : entries()) {
    const std::string full = *this / name;
    ::chmod(full.c_str(), 0700);
    if (::unlink(full.c_str()) != 0) ::rmdir(full.c_str());
  }
  ::chmod(path_.c_str(), 0700);
  ::rmdir(path_.c_str());
}

std::set<std::string> TempDir::entries() const {
  std::set<std::string> names;
  DIR* dir = ::opendir(path_.c_str());
  while (dirent* e = dir != nullptr ? ::readdir(dir) : nullptr) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.insert(e->d_name);
    }
  }
  if (dir != nullptr) ::closedir(dir);
  return names;
}

}  // namespace mivlo::test
