// What the program asks of the system it runs on, as one object of each service: where its
// messages go, its files, and its disks. Each system makes its own (src/platform/*/); a test
// hands in twins that record, script or fail any call.
#pragma once

#include <cstddef>

#include "drive/drive.h"
#include "files/file_service.h"

namespace mivlo {

class Console {
 public:
  // Writes the bytes as they are, with no translation of line ends.
  virtual void print(const char* text, std::size_t size) = 0;

 protected:
  ~Console() = default;
};

struct System {
  Console& console;
  DiskServices& disk;
  Files& files;
};

}  // namespace mivlo
