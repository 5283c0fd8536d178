// A console that keeps what the program prints, for tests that run it in-process.
#pragma once

#include <cstddef>
#include <string>

#include "main/system.h"

namespace mivlo::test {

class StringConsole final : public Console {
 public:
  void print(const char* text, std::size_t size) override { out.append(text, size); }
  std::string out;
};

}  // namespace mivlo::test
