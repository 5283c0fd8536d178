#include "main/run.h"

#include <cstring>

#include "files/failure.h"
#include "files/reader.h"
#include "files/writer.h"
#include "records/convert.h"

namespace mivlo {

namespace {

// Only the first help line ends with a line break, written as CR LF.
constexpr char kHelp[] =
    "Mivlo oldres newres\r\n"
    "  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.";
constexpr char kUsage[] = "Usage:  Mivlo oldres newres";

int fail(Stream& console, const Outcome& outcome) {
  char message[kMessageCapacity];
  console.write(message, format_failure(outcome, message));
  return kExitFailure;
}

}  // namespace

int run(int argc, const char* const* argv, System& system, RecordSet& rs) {
  // What the console cannot take has nowhere else to go: whether it took it is not asked.
  Stream& console = system.console;
  if (argc == 2 && std::strcmp(argv[1], "/?") == 0) {
    write_literal(console, kHelp);
    return kExitFailure;
  }
  if (argc != 3) {
    write_literal(console, kUsage);
    return kExitFailure;
  }

  reset_record_set(rs);
  FileIdentity old_file;
  const Outcome read = read_v1_file(argv[1], system.disk, system.files, rs, old_file);
  if (read.failure != Failure::none) return fail(console, read);
  convert_to_v2(rs);
  const Outcome written = write_v2_file(argv[2], system.disk, system.files, rs, old_file);
  if (written.failure != Failure::none) return fail(console, written);
  return kExitSuccess;
}

Failure convert_opened(OldFile& old, Target& target, RecordSet& rs) {
  reset_record_set(rs);
  const Failure read = read_v1_from(old, rs);
  if (read != Failure::none) {
    target.discard();
    return read;
  }
  convert_to_v2(rs);
  return write_v2_to(target, rs);
}

}  // namespace mivlo
