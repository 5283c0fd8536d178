// MIVLO.COM: the command tail from the program segment prefix, split by the command-tail rules;
// output through handle 1 (handle 2 where that refuses it); the exit status through the start-up
// code.
#include <cstddef>

#include "main/command_tail.h"
#include "main/run.h"
#include "platform/dos/host.h"

namespace {

// The command tail: its length at offset 80h of the program segment prefix, its bytes from 81h,
// ended by a CR.
constexpr std::uintptr_t kTailLength = 0x80;
constexpr std::uintptr_t kTail = 0x81;
char g_tail[128];
char g_argument_texts[sizeof g_tail];

// The services, and the System that names them, in the image: set up by the linker, not by code.
mivlo::SystemFiles g_files;
mivlo::SystemDisk g_disk;
mivlo::SystemStream g_console;
mivlo::System g_system{g_console, g_disk, g_files};

}  // namespace

extern "C" int dos_main() {
  const auto* psp_tail = reinterpret_cast<const volatile char*>(kTail);
  const std::size_t length = *reinterpret_cast<const volatile unsigned char*>(kTailLength) & 0x7F;
  for (std::size_t i = 0; i < length; ++i) g_tail[i] = psp_tail[i];
  g_tail[length] = '\0';

  mivlo::install_cleanup_handlers();
  const char* argv[4] = {};
  int argc = mivlo::split_command_tail(g_tail, "Mivlo", g_argument_texts, sizeof g_argument_texts,
                                       argv, 4);
  if (argc < 0) argc = 4;
  return mivlo::run(argc, argv, g_system, mivlo::g_record_set);
}
