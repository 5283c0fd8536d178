// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <set>
#include <string>

namespace mivlo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, "." and ".." left out.
  std::set<std::string> entries() const;

 private:
  std::string path_;
};

}  // namespace mivlo::test
