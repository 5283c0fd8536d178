// mivlo oldres newres, on Windows: the command line arrives as one string, split here by the
// rules of the diskette-era systems the tool comes from.
#include <windows.h>

#include "drive/windows_disk.h"
#include "files/replace.h"
#include "main/command_tail.h"
#include "main/run.h"

namespace {

class StdoutConsole final : public mivlo::Console {
 public:
  // Straight to the handle: no text-mode translation of the CR LF the texts carry.
  void print(const char* text, std::size_t size) override {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
      DWORD written = 0;
      if (!::WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
        return;  // nowhere left to report to
      }
      text += written;
      size -= written;
    }
  }
};

// Skips the program name as Windows reads it: a quoted name runs to the closing quote, any
// other to the first blank or tab.
const char* command_tail(const char* line) {
  if (*line == '"') {
    ++line;
    while (*line != '\0' && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  return line;
}

// A command line holds at most 32,767 characters; the texts of its arguments fit in as many.
char g_argument_texts[32768];

}  // namespace

int main() {
  mivlo::install_cleanup_handlers();
  // Only the count and the first two arguments matter: a longer command line is a usage error.
  const char* argv[4] = {};
  int argc = mivlo::split_command_tail(command_tail(::GetCommandLineA()), "Mivlo", g_argument_texts,
                                       sizeof g_argument_texts, argv, 4);
  if (argc < 0) argc = 4;  // too long to hold: not a command line of two paths
  mivlo::WindowsDisk disk;
  StdoutConsole console;
  return mivlo::run(argc, argv, disk, mivlo::kSystemFileOps, mivlo::g_record_set, console);
}
