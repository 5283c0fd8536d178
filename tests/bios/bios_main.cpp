// The drive test on a bare PC: check_drive in both modes on BIOS drives 0 and 1, through the
// same INT 13h disk services as MIVLO.COM, one line each on the emulator's port E9h.
#include <cstddef>

#include "disk.h"

namespace {

void put(const char* text) {
  for (; *text != '\0'; ++text) {
    asm volatile("outb %0, $0xe9" : : "a"(*text));
  }
}

void put_digit(int digit) {
  const char text[] = {static_cast<char>('0' + digit), '\0'};
  put(text);
}

}  // namespace

extern "C" void bios_main() {
  mivlo::DosDisk disk;
  for (int drive = 0; drive <= 1; ++drive) {
    for (int mode = 0; mode <= 1; ++mode) {
      char message[mivlo::kDriveMessageSize];
      const int result = mivlo::check_drive(static_cast<std::int16_t>(drive), mode, message, disk);
      put("DRIVE=");
      put_digit(drive);
      put(" MODE=");
      put_digit(mode);
      put(" RESULT=");
      put_digit(result);
      put(" TEXT=");
      put(message);
      put("\n");
    }
  }
}
