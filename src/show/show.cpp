#include "show/show.h"

#include <cstring>
#include <initializer_list>

#include "show/views.h"

#ifndef MIVLO_VERSION
#error "the build gives the version (the CMake project version)"
#endif

namespace mivlo::show {

namespace {

constexpr char kProgram[] = "mivlo-show";

constexpr char kHelp[] =
    "Usage: mivlo-show [--json] FILE\n"
    "Shows a ZLW résumé data file, version 1 or 2: its header, its general record and every\n"
    "record of its sections, texts decoded from code page 437. For a version-1 file it also\n"
    "says what mivlo's conversion does with each record: kept in a slot, or dropped and why.\n"
    "It reads the file and never writes it.\n"
    "\n"
    "  --json     one JSON document that holds every byte of the file\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the file was shown whole; 1 when it is damaged (what could be read\n"
    "is shown, then one line on standard error says where it ends), is no résumé file or\n"
    "cannot be read; 2 for a command line it does not take.\n";

constexpr char kVersion[] = "mivlo-show " MIVLO_VERSION "\n";

// What one run holds: the file's bytes as far as records can reach, the records found, and
// the record set the conversion's reader fills.
Byte g_bytes[kV1MaxSize];
ShownFile g_file;
RecordSet g_record_set_for_show;

template <std::size_t N>
void put(Stream& stream, const char (&text)[N]) {
  stream.write(text, N - 1);
}

// "mivlo-show: " and the parts, then a line break, in one write.
void put_error(Stream& err, std::initializer_list<const char*> parts) {
  Out line(err);
  line.put(kProgram);
  line.put(": ");
  for (const char* part : parts) line.put_chars(part);
  line.put('\n');
  line.flush();
}

void put_error(Stream& err, const char* name, const char* message) {
  put_error(err, {name, ": ", message});
}

int usage(Stream& err, std::initializer_list<const char*> parts) {
  put_error(err, parts);
  put(err, "Usage: mivlo-show [--json] FILE (mivlo-show --help tells more)\n");
  return kExitUsage;
}

// Reads until the buffer is full or the file ends. -1 on a read error.
std::ptrdiff_t read_all(OldFile& file, Byte* buffer, std::size_t capacity) {
  std::size_t held = 0;
  while (held < capacity) {
    const std::ptrdiff_t n = file.read(buffer + held, capacity - held);
    if (n < 0) return -1;
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(held);
}

int show(const char* name, bool json, ShowSystem& system) {
  OldFile* file = system.files.open_old(name);
  if (file == nullptr) {
    put_error(system.err, name, "cannot be opened: it is missing, unreadable or a directory");
    return kExitFailure;
  }
  const std::ptrdiff_t held = read_all(*file, g_bytes, sizeof g_bytes);
  if (held < 0) {
    file->close();
    put_error(system.err, name, "cannot be read");
    return kExitFailure;
  }
  const std::size_t size = static_cast<std::size_t>(held);
  if (version_of(g_bytes, size) < 0) {
    file->close();
    put_error(system.err, name, "is no résumé file: it does not begin with either signature");
    return kExitFailure;
  }
  const bool more = size == sizeof g_bytes;
  read_file(g_bytes, size, more, g_file, g_record_set_for_show);

  Out out(system.out);
  Rest rest(g_file, more ? file : nullptr);
  const bool whole = json ? write_json(out, g_file, rest) : write_text(out, g_file, name, rest);
  file->close();
  const bool written = out.flush();
  if (!whole) {
    put_error(system.err, name, "cannot be read to its end");
    return kExitFailure;
  }
  if (!written) {
    put_error(system.err, {"cannot write to standard output"});
    return kExitFailure;
  }
  char line[256];
  if (describe_stop(g_file, rest.end(), line, sizeof line) > 0) {
    put_error(system.err, name, line);
    return kExitFailure;
  }
  return kExitShown;
}

}  // namespace

int run_show(int argc, const char* const* argv, ShowSystem& system) {
  bool json = false;
  bool options_end = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_end && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--help") == 0) {
        put(system.out, kHelp);
        return kExitShown;
      }
      if (std::strcmp(arg, "--version") == 0) {
        put(system.out, kVersion);
        return kExitShown;
      }
      if (std::strcmp(arg, "--json") == 0) {
        json = true;
      } else if (std::strcmp(arg, "--") == 0) {
        options_end = true;
      } else {
        return usage(system.err, {"unknown option '", arg, "'"});
      }
      continue;
    }
    if (name != nullptr) return usage(system.err, {"one file at a time"});
    name = arg;
  }
  if (name == nullptr) return usage(system.err, {"no file named"});
  return show(name, json, system);
}

}  // namespace mivlo::show
