// Builds version-1 files for tests from a readable description: counts and flags of the
// header, general fields, section records by slot byte, key and texts, raw byte overrides,
// and a cut at any offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/record_set.h"

namespace mivlo::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kSectionCount = 6;

// Size of one section record in the version-1 file.
std::size_t v1_record_size(Section section);
// Offset of a section's count byte in the version-1 header.
std::size_t v1_count_offset(Section section);

class V1Fixture {
 public:
  // A valid empty file: signature and marker, counts 0, blank flags (" ") and texts, zero
  // integers; 295 bytes.
  V1Fixture();

  // Every slot 1 to 9 of every section filled, with keys like "OBJ 3": the largest output.
  static V1Fixture all_slots_filled();

  // Adds a record that starts blank like an empty slot, with this slot byte and key (the key
  // is padded with blanks to 10 characters; a longer one is cut). The header's count for the
  // section counts it unless count() says otherwise.
  V1Fixture& record(Section section, std::uint8_t slot, const std::string& key);
  // Writes text bytes (no NUL added) at an offset of the record added last.
  V1Fixture& text(std::size_t offset, const std::string& bytes);
  // Sets one byte of the record added last.
  V1Fixture& record_byte(std::size_t offset, std::uint8_t value);

  // Announces a count other than the number of records added.
  V1Fixture& count(Section section, int n);
  // Writes bytes into the header or general record (offset within that record).
  V1Fixture& header_bytes(std::size_t offset, const std::string& bytes);
  V1Fixture& general_bytes(std::size_t offset, const std::string& bytes);
  // Sets a byte of the finished file, after everything else.
  V1Fixture& file_byte(std::size_t offset, std::uint8_t value);
  // Appends bytes after the last record.
  V1Fixture& trailer(const std::string& bytes);
  // Keeps only the first n bytes of the finished file.
  V1Fixture& cut(std::size_t n);

  Bytes bytes() const;
  // Offset in the finished file where the n-th record (0-based) of a section begins.
  std::size_t record_offset(Section section, int n) const;
  // Writes the file; aborts the test run on an I/O error.
  void write(const std::string& path) const;

 private:
  struct Record {
    Section section;
    Bytes bytes;
  };
  std::array<std::uint8_t, kV1HeaderSize> header_{};
  std::array<std::uint8_t, kV1GeneralSize> general_{};
  std::vector<Record> records_;
  std::array<std::optional<int>, kSectionCount> counts_{};
  std::vector<std::pair<std::size_t, std::uint8_t>> overrides_;
  std::string trailer_;
  std::optional<std::size_t> cut_;
};

// Reads a whole file; aborts the test run on an I/O error.
Bytes read_file(const std::string& path);
// Writes a whole file; aborts the test run on an I/O error.
void write_bytes(const std::string& path, const Bytes& data);
Bytes to_bytes(const std::string& text);

}  // namespace mivlo::test
