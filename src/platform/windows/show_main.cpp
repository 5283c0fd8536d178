// mivlo-show FILE, on Windows: the command line arrives as one string, split by the same rules
// as mivlo's, and the text goes out as UTF-16 where the output is a console.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "host.h"
#include "main/command_tail.h"
#include "platform/windows/path.h"
#include "show/show.h"

namespace {

// A command line holds at most 32,767 UTF-16 units, up to three bytes each in UTF-8, and at
// most one argument for every two of them.
char g_command_tail[3 * 32767 + 1];
char g_argument_texts[sizeof g_command_tail];
const char* g_argv[32767 / 2 + 2];

}  // namespace

int main() {
  const wchar_t* tail = mivlo::command_tail(::GetCommandLineW());
  constexpr auto kUtf16 = mivlo::SystemStream::OnConsole::utf16;
  mivlo::SystemStream out(STD_OUTPUT_HANDLE, kUtf16);
  mivlo::SystemStream err(STD_ERROR_HANDLE, kUtf16);
  const int argc =
      mivlo::wide_to_utf8(tail, std::wcslen(tail), g_command_tail, sizeof g_command_tail)
          ? mivlo::split_command_tail(g_command_tail, "mivlo-show", g_argument_texts,
                                      sizeof g_argument_texts, g_argv,
                                      sizeof g_argv / sizeof g_argv[0])
          : -1;
  if (argc < 0 || argc > static_cast<int>(sizeof g_argv / sizeof g_argv[0])) {
    mivlo::write_literal(err, "mivlo-show: the command line cannot be read\n");
    return mivlo::show::kExitUsage;
  }
  // "/?" is how Windows users ask a program for help.
  if (argc == 2 && std::strcmp(g_argv[1], "/?") == 0) g_argv[1] = "--help";
  static mivlo::SystemReadFiles files;
  mivlo::show::ShowSystem system{out, err, files};
  return mivlo::show::run_show(argc, g_argv, system);
}
