// The drive of any path, and the drive test against disk services that answer with the
// status bytes that follow the path in the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "drive/drive.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

class ScriptedDisk final : public mivlo::DiskServices {
 public:
  ScriptedDisk(const std::uint8_t* statuses, std::size_t n) : statuses_(statuses), n_(n) {}
  int current_drive() override { return 2; }
  std::uint16_t disk_service(std::uint8_t service, mivlo::DiskRequest& request) override {
    require(service <= mivlo::kServiceVerify);
    require(request.head == 0 && request.track == 10 && request.sector == 1 && request.count == 1 &&
            request.buffer != nullptr);
    ++calls;
    const std::uint8_t status = next_ < n_ ? statuses_[next_++] : 0;
    return static_cast<std::uint16_t>(status << 8);
  }
  int calls = 0;

 private:
  const std::uint8_t* statuses_;
  std::size_t n_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The path runs to the first NUL; the bytes after it script the disk services.
  const std::size_t path_length = strnlen(reinterpret_cast<const char*>(data), size);
  std::vector<char> path(data, data + path_length);
  path.push_back('\0');
  const std::size_t rest = path_length < size ? path_length + 1 : size;
  ScriptedDisk disk(data + rest, size - rest);

  const std::int16_t drive = mivlo::drive_of_path(path.data(), disk);
  if (path_length >= 2 && path[1] == ':') {
    require(drive >= -128 - 65 && drive <= 127 - 65);
  } else {
    require(drive == 2);
  }
  for (int mode = 0; mode <= 1; ++mode) {
    char message[mivlo::kDriveMessageSize];
    std::memset(message, 0x7F, sizeof message);
    const int passed = mivlo::check_drive(drive, mode, message, disk);
    require(passed == 0 || passed == 1);
    require(strnlen(message, sizeof message) < sizeof message);
    // Per operation four tries and one reset at most; one status query per phase.
    require(disk.calls <= (mode == 0 ? 4 + 1 + 1 : 3 * (4 + 1) + 2));
    disk.calls = 0;
  }
  return 0;
}
