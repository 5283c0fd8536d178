// Reads any bytes behind a version-1 signature as mivlo-show does and shows them both ways,
// checking that the records it finds are whole, back to back and those the conversion's reader
// takes, and that what it says of the conversion is what the conversion does.
#include <cstdint>
#include <cstring>

#include "files/memory_files.h"
#include "files/reader.h"
#include "files/writer.h"
#include "records/convert.h"
#include "show/layout.h"
#include "show/shown_file.h"
#include "show_fuzz.h"

namespace {

using namespace mivlo;
using namespace mivlo::show;

constexpr Byte kStart[] = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90, 0x1A};

Byte g_bytes[kV1MaxSize];
ShownFile g_file;
RecordSet g_shown_set;
RecordSet g_converted;
Byte g_v2[kV2MaxSize + 1];
MemoryFile g_v2_file = {"new.res", nullptr, 0, 0, false};
MemoryFiles g_v2_files(&g_v2_file, 1);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t held = behind_signature(kStart, data, size, g_bytes, sizeof g_bytes);
  read_file(g_bytes, held, false, g_file, g_shown_set);
  require(g_file.version == 1);

  // Whole records, back to back from the general record, section by section in file order,
  // numbered from 1 within each, no more than the header announces.
  std::size_t at = kV1PrefixSize;
  int section = 0;
  int index = 0;
  for (std::size_t i = 0; i < g_file.record_count; ++i) {
    const ShownRecord& r = g_file.records[i];
    while (kFileOrder[section] != r.section) {
      require(++section < 6);
      index = 0;
    }
    require(r.offset == at && r.index == ++index);
    require(index <= g_bytes[count_offset(r.section, 1)]);
    at += record_layout(r.section, 1).size;
    require(at <= held);
  }
  require(g_file.rest <= held);
  if (g_file.record_count > 0) require(g_file.rest == at);

  // The conversion's reader on the same bytes fails as the show says, and where it does not,
  // the writer writes the records said to be kept and a file of the size said.
  init_record_set(g_converted);
  MemorySource source(g_bytes, held);
  const Failure read = read_v1_records(source, g_converted);
  require(read == g_file.failure);
  require((read == Failure::none) == (g_file.stop == Stop::none));
  if (read == Failure::none) {
    require(g_file.kept + g_file.dropped == static_cast<int>(g_file.record_count));
    convert_to_v2(g_converted);
    g_v2_file = {"new.res", g_v2, sizeof g_v2, 0, false};
    Target* target = g_v2_files.open_target(g_v2_file.name, FileIdentity{}, 0);
    require(target != nullptr && write_v2_to(*target, g_converted) == Failure::none);
    require(g_v2_file.size == g_file.converted_size);
    std::size_t kept_size = kV2PrefixSize;
    for (std::size_t i = 0; i < g_file.record_count; ++i) {
      const ShownRecord& r = g_file.records[i];
      if (r.fate == Fate::kept) kept_size += record_layout(r.section, 2).size;
    }
    require(kept_size == g_file.converted_size);
  }

  show_both_ways(g_file, held);
  return 0;
}
