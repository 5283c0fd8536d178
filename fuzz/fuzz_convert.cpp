// Reads any byte sequence as a version-1 file, converts it and writes the version-2 file into
// memory, checking what must always hold.
#include <cstdint>
#include <cstring>

#include "files/memory_files.h"
#include "files/reader.h"
#include "files/writer.h"
#include "records/convert.h"
#include "records/format.h"

namespace {

using namespace mivlo;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_read_failure(Failure f) {
  return f >= Failure::read_header && f <= Failure::read_reference;
}

// The version-2 file, written as the web page writes it: into a file of the in-memory system.
MemoryFile g_new_file = {"new.res", nullptr, 0, 0, false};
MemoryFiles g_files(&g_new_file, 1);

// Converts `data`; gives the reader's failure, and the output size in `size`.
Failure convert(const std::uint8_t* data, std::size_t size, RecordSet& rs, Byte* out,
                std::size_t& out_size) {
  reset_record_set(rs);
  MemorySource source(data, size);
  const Failure read = read_v1_records(source, rs);
  if (read != Failure::none) return read;
  convert_to_v2(rs);
  g_new_file = {"new.res", out, kV2MaxSize + 1, 0, false};  // a byte beyond the largest file
  Target* target = g_files.open_target(g_new_file.name, FileIdentity{}, 0);
  require(target != nullptr && write_v2_to(*target, rs) == Failure::none);
  out_size = g_new_file.size;
  return Failure::none;
}

// The size the version-2 file must have: the fixed records and every filled slot 1 to 9.
std::size_t expected_size(RecordSet& rs) {
  std::size_t size = kV2PrefixSize;
  for (Section section : kFileOrder) {
    const TableView t = v2_table(rs, section);
    for (int slot = 1; slot < kSlots; ++slot) {
      const Byte* key = t.record(slot) + t.key_offset;
      bool blank = true;
      for (int i = 0; i < kKeyLength; ++i) blank = blank && key[i] == ' ';
      if (!blank) size += t.record_size;
    }
  }
  return size;
}

RecordSet g_first;
RecordSet g_second;
Byte g_out_first[kV2MaxSize + 1];
Byte g_out_second[kV2MaxSize + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t first_size = 0;
  const Failure first = convert(data, size, g_first, g_out_first, first_size);
  if (first != Failure::none) {
    require(is_read_failure(first));
    return 0;
  }
  require(first_size >= kV2PrefixSize && first_size <= kV2MaxSize);
  require(first_size == expected_size(g_first));
  static const Byte kV2Signature[8] = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90, 0x32, 0x1A};
  require(std::memcmp(g_out_first, kV2Signature, 8) == 0);
  require(std::memcmp(g_out_first + 8, data + 7, 6) == 0);  // the counts, carried

  std::size_t second_size = 0;
  require(convert(data, size, g_second, g_out_second, second_size) == Failure::none);
  require(second_size == first_size);
  require(std::memcmp(g_out_first, g_out_second, first_size) == 0);
  return 0;
}
