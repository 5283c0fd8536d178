#include "show/show.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "show/names.h"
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
    "  -h, --help print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the file was shown whole; 1 when it is damaged (what could be read\n"
    "is shown, then one line on standard error says where it ends), is no résumé file or\n"
    "cannot be read, or when standard output cannot be written; 2 for a command line it does\n"
    "not take.\n";

constexpr char kVersion[] = "mivlo-show " MIVLO_VERSION "\n";

constexpr char kIncomplete[] = ": what was printed is incomplete";

// What one run holds: the file's bytes as far as records can reach, the records found, and
// the record set the conversion's reader fills.
Byte g_bytes[kV1MaxSize];
ShownFile g_file;
RecordSet g_record_set_for_show;

// "mivlo-show: ", the file's name and ": " when there is one, the parts, then a line break, in
// one write.
void put_error(Stream& err, const char* name, std::initializer_list<const char*> parts) {
  Out line(err);
  line.put(kProgram);
  line.put(": ");
  if (name != nullptr) {
    put_name(line, name);
    line.put(": ");
  }
  for (const char* part : parts) line.put_chars(part);
  line.put('\n');
  line.flush();
}

// Two lines: what is wrong with the command line (with the option it does not take, quoted),
// then how it is used.
int usage(Stream& err, const char* message, const char* option = nullptr) {
  Out lines(err);
  lines.put(kProgram);
  lines.put(": ");
  lines.put_chars(message);
  if (option != nullptr) {
    lines.put(" '");
    put_name(lines, option);
    lines.put('\'');
  }
  lines.put('\n');
  lines.put(kProgram);
  lines.put(": usage: mivlo-show [--json] FILE (mivlo-show --help tells more)\n");
  lines.flush();
  return kExitUsage;
}

// Standard output could not take the text: one line, status 1. `began`: an earlier write of it
// succeeded, so that what went out is a part.
int output_failed(Stream& err, bool began) {
  put_error(err, nullptr, {"cannot write to standard output", began ? kIncomplete : ""});
  return kExitFailure;
}

// The status after the help or the version, each given to standard output in one write.
int printed(ShowSystem& system, bool written) {
  return written ? kExitShown : output_failed(system.err, false);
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

// Why the first bytes of a file cannot be shown, or null when they can.
const char* refusal(std::size_t size, char (&buffer)[80]) {
  const int version = version_of(g_bytes, size);
  if (size == 0) return "is empty: no résumé file";
  if (version < 0) return "is no résumé file: it does not begin with either signature";
  if (version > 0) return nullptr;
  std::snprintf(buffer, sizeof buffer, "has only %zu byte%s, too few to tell its version", size,
                size == 1 ? "" : "s");
  return buffer;
}

int show(const char* name, bool json, ShowSystem& system) {
  OldFile* file = system.files.open_old(name);
  if (file == nullptr) {
    put_error(system.err, name, {"cannot be opened: it is missing, unreadable or a directory"});
    return kExitFailure;
  }
  const std::ptrdiff_t held = read_all(*file, g_bytes, sizeof g_bytes);
  if (held < 0) {
    file->close();
    put_error(system.err, name, {"cannot be read"});
    return kExitFailure;
  }
  const std::size_t size = static_cast<std::size_t>(held);
  char why[80];
  if (const char* refused = refusal(size, why)) {
    file->close();
    put_error(system.err, name, {refused});
    return kExitFailure;
  }
  const bool more = size == sizeof g_bytes;
  read_file(g_bytes, size, more, g_file, g_record_set_for_show);

  Out out(system.out);
  Rest rest(g_file, more ? file : nullptr);
  const bool whole = json ? write_json(out, g_file, rest) : write_text(out, g_file, name, rest);
  file->close();
  if (!whole) {
    // Nothing more is printed; what already was is a part that must not pass for the whole.
    out.drop();
    put_error(system.err, name, {"cannot be read to its end", out.began() ? kIncomplete : ""});
    return kExitFailure;
  }
  if (!out.flush()) return output_failed(system.err, out.began());
  char line[256];
  if (describe_stop(g_file, rest.end(), line, sizeof line) > 0) {
    put_error(system.err, name, {line});
    return kExitFailure;
  }
  return kExitShown;
}

// The help that --help and -h print (and /? where the system's own programs take it).
int print_help(ShowSystem& system) {
  return printed(system, write_literal(system.out, kHelp));
}

}  // namespace

int run_show(int argc, const char* const* argv, ShowSystem& system) {
  bool json = false;
  bool options_end = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_end && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        return print_help(system);
      }
      if (std::strcmp(arg, "--version") == 0) {
        return printed(system, write_literal(system.out, kVersion));
      }
      if (std::strcmp(arg, "--json") == 0) {
        json = true;
      } else if (std::strcmp(arg, "--") == 0) {
        options_end = true;
      } else {
        return usage(system.err, "unknown option", arg);
      }
      continue;
    }
    if (name != nullptr) {
      return usage(system.err, "more than one file was named: it shows one file at a time");
    }
    name = arg;
  }
  if (name == nullptr) return usage(system.err, "no file was named: name the file to show");
  return show(name, json, system);
}

}  // namespace mivlo::show
