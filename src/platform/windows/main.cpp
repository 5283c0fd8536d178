// mivlo oldres newres, on Windows: the command line arrives as one string, split here by the
// rules of the diskette-era systems the tool comes from.
#include <windows.h>

#include <cwchar>

#include "host.h"
#include "main/command_tail.h"
#include "main/run.h"
#include "platform/windows/path.h"

namespace {

// A command line holds at most 32,767 UTF-16 units, up to three bytes each in UTF-8; the texts
// of its arguments fit in as many.
char g_command_tail[3 * 32767 + 1];
char g_argument_texts[sizeof g_command_tail];

}  // namespace

int main() {
  mivlo::install_cleanup_handlers();
  // The command line as typed, in UTF-8: the splitting rules' blanks, tabs, quotes and
  // backslashes are ASCII, and no other character's UTF-8 bytes contain them.
  const wchar_t* tail = mivlo::command_tail(::GetCommandLineW());
  const bool converted =
      mivlo::wide_to_utf8(tail, std::wcslen(tail), g_command_tail, sizeof g_command_tail);
  // Only the count and the first two arguments matter: a longer command line is a usage error.
  const char* argv[4] = {};
  int argc = converted ? mivlo::split_command_tail(g_command_tail, "Mivlo", g_argument_texts,
                                                   sizeof g_argument_texts, argv, 4)
                       : -1;
  if (argc < 0) argc = 4;  // too long to hold: not a command line of two paths
  static mivlo::SystemFiles files;
  mivlo::SystemDisk disk;
  mivlo::SystemStream console(STD_OUTPUT_HANDLE, mivlo::SystemStream::OnConsole::bytes);
  mivlo::System system{console, disk, files};
  return mivlo::run(argc, argv, system, mivlo::g_record_set);
}
