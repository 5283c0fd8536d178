// Splits any byte sequence as a command tail, in a storage of exactly the size it promises
// to need, and checks that every argument lies inside that storage.
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/command_tail.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exact-size copies, so that a sanitizer sees any read or write past them.
  std::vector<char> tail(data, data + size);
  tail.push_back('\0');
  const std::size_t length = std::strcspn(tail.data(), "\r");
  std::vector<char> storage(length + 1);
  const char* argv[8];
  const int count =
      mivlo::split_command_tail(tail.data(), "mivlo", storage.data(), storage.size(), argv, 8);
  require(count >= 1);
  require(std::strcmp(argv[0], "mivlo") == 0);
  for (int i = 1; i < count && i < 8; ++i) {
    require(argv[i] >= storage.data() && argv[i] < storage.data() + storage.size());
    const std::size_t room = static_cast<std::size_t>(storage.data() + storage.size() - argv[i]);
    require(strnlen(argv[i], room) < room);  // NUL-terminated inside the storage
    require(std::strlen(argv[i]) <= length);
  }
  return 0;
}
