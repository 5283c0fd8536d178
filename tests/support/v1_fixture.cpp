/*
 * Builds version-1 files for tests from parts kept apart: header, general record, section records,
 * trailer, byte overrides and an optional cut. The builder calls only store these parts, and
 * bytes() assembles the file afresh on each call. New records are copied from blank records of a
 * set that is initialised once.
 */
#include "support/v1_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "records/fields.h"

namespace mivlo::test {

namespace {

// Blank records of every section, as an empty slot holds them.
const RecordSet& blank_set() {
  // Allocated on first use and never freed, so the returned reference stays valid until the
  // program ends.
  static RecordSet* set = [] {
    auto* rs = new RecordSet{};
    init_record_set(*rs);
    return rs;
  }();
  return *set;
}

void put(std::uint8_t* dst, const std::string& bytes) {
  std::memcpy(dst, bytes.data(), bytes.size());
}

[[noreturn]] void die(const std::string& what, const std::string& path) {
  std::perror((what + " " + path).c_str());
  std::abort();
}

}  // namespace

std::size_t v1_record_size(Section section) {
  return v1_table(const_cast<RecordSet&>(blank_set()), section).record_size;
}

std::size_t v1_count_offset(Section section) {
  switch (section) {
    case Section::objective:
      return offsetof(V1Header, count_objective);
    case Section::high_school:
      return offsetof(V1Header, count_high_school);
    case Section::college:
      return offsetof(V1Header, count_college);
    case Section::military:
      return offsetof(V1Header, count_military);
    case Section::employer:
      return offsetof(V1Header, count_employer);
    case Section::reference:
      // The reference case leaves the switch for the return below it, so every path returns an
      // offset.
      break;
  }
  return offsetof(V1Header, count_reference);
}

V1Fixture::V1Fixture() {
  std::memcpy(header_.data(), kSignature, sizeof kSignature);
  header_[6] = kMarker;
  // From flag_13 to the end of the header, each two-byte pair becomes a space followed by a zero
  // byte.
  for (std::size_t at = offsetof(V1Header, flag_13); at < kV1HeaderSize; at += 2) {
    header_[at] = ' ';
    header_[at + 1] = 0;
  }
  V1General general{};
  // Every text and flag field of the general record starts filled with kBlank over its whole
  // length.
  fill_field(general.text_14, 40, kBlank);
  fill_field(general.text_55, 45, kBlank);
  fill_field(general.text_101, 45, kBlank);
  fill_field(general.text_147, 20, kBlank);
  fill_field(general.text_168, 2, kBlank);
  fill_field(general.text_171, 5, kBlank);
  fill_field(general.text_177, 4, kBlank);
  fill_field(general.flag_182, 1, kBlank);
  fill_field(general.flag_184, 1, kBlank);
  std::memcpy(general_.data(), &general, sizeof general);
}

V1Fixture V1Fixture::all_slots_filled() {
  static const char* const kPrefix[] = {"OBJ ", "HS ", "COL ", "MIL ", "EMP ", "REF "};
  V1Fixture f;
  for (Section section : kFileOrder) {
    // Slot 0 gets no record; every other slot gets a key of its section's prefix followed by the
    // slot number, so slot 2 ends in "2".
    for (int slot = 1; slot < kSlots; ++slot) {
      f.record(section, static_cast<std::uint8_t>(slot),
               kPrefix[static_cast<int>(section)] + std::to_string(slot));
    }
  }
  return f;
}

V1Fixture& V1Fixture::record(Section section, std::uint8_t slot, const std::string& key) {
  const TableView blank = v1_table(const_cast<RecordSet&>(blank_set()), section);
  Bytes bytes(blank.first, blank.first + blank.record_size);
  // Keys are cut or padded with spaces to exactly kKeyLength bytes; with a length of 8, "REF 1"
  // would gain three spaces.
  std::string padded = key.substr(0, kKeyLength);
  padded.resize(kKeyLength, ' ');
  put(bytes.data() + blank.key_offset, padded);
  bytes[blank.slot_offset] = slot;
  records_.push_back({section, std::move(bytes)});
  return *this;
}

V1Fixture& V1Fixture::text(std::size_t offset, const std::string& bytes) {
  // Acts on the record added last, so a record() call must come before it; the bounds check aborts
  // instead of writing past that record.
  Bytes& record = records_.back().bytes;
  if (offset + bytes.size() > record.size()) std::abort();
  put(record.data() + offset, bytes);
  return *this;
}

V1Fixture& V1Fixture::record_byte(std::size_t offset, std::uint8_t value) {
  records_.back().bytes.at(offset) = value;
  return *this;
}

V1Fixture& V1Fixture::count(Section section, int n) {
  counts_[static_cast<int>(section)] = n;
  return *this;
}

V1Fixture& V1Fixture::header_bytes(std::size_t offset, const std::string& bytes) {
  if (offset + bytes.size() > header_.size()) std::abort();
  put(header_.data() + offset, bytes);
  return *this;
}

V1Fixture& V1Fixture::general_bytes(std::size_t offset, const std::string& bytes) {
  if (offset + bytes.size() > general_.size()) std::abort();
  put(general_.data() + offset, bytes);
  return *this;
}

V1Fixture& V1Fixture::file_byte(std::size_t offset, std::uint8_t value) {
  overrides_.emplace_back(offset, value);
  return *this;
}

V1Fixture& V1Fixture::trailer(const std::string& bytes) {
  trailer_ += bytes;
  return *this;
}

V1Fixture& V1Fixture::cut(std::size_t n) {
  cut_ = n;
  return *this;
}

Bytes V1Fixture::bytes() const {
  auto header = header_;
  for (Section section : kFileOrder) {
    int n = 0;
    for (const Record& r : records_) n += r.section == section;
    // A count set by count() overrides the number of records present, so the header can disagree
    // with the body; the value is cut to one byte, so 300 becomes 44.
    header[v1_count_offset(section)] =
        static_cast<std::uint8_t>(counts_[static_cast<int>(section)].value_or(n));
  }
  std::size_t total = header.size() + general_.size() + trailer_.size();
  for (const Record& r : records_) total += r.bytes.size();
  Bytes out(total);
  std::size_t at = 0;
  auto append = [&](const std::uint8_t* data, std::size_t n) {
    if (n > 0) std::memcpy(out.data() + at, data, n);
    at += n;
  };
  append(header.data(), header.size());
  append(general_.data(), general_.size());
  for (Section section : kFileOrder) {
    for (const Record& r : records_) {
      if (r.section == section) append(r.bytes.data(), r.bytes.size());
    }
  }
  append(reinterpret_cast<const std::uint8_t*>(trailer_.data()), trailer_.size());
  for (const auto& [offset, value] : overrides_) out.at(offset) = value;
  // The overrides are applied after assembly and in order, so they can reach any byte, counts
  // included, and a later override of the same offset wins. A cut takes effect only when it is
  // shorter than the file.
  if (cut_ && *cut_ < out.size()) out.resize(*cut_);
  return out;
}

std::size_t V1Fixture::record_offset(Section section, int n) const {
  // n counts from 0 within the section, so (s, 1) is the second record of s. Overrides and cuts
  // move nothing, and asking for a record that is not there aborts.
  std::size_t at = kV1PrefixSize;
  for (Section s : kFileOrder) {
    for (const Record& r : records_) {
      if (r.section != s) continue;
      if (s == section && n-- == 0) return at;
      at += r.bytes.size();
    }
  }
  std::abort();
}

void V1Fixture::write(const std::string& path) const {
  write_bytes(path, bytes());
}

void write_bytes(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failed open or write leaves the stream failed; die then prints the path with perror and
  // aborts.
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) die("cannot write", path);
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read", path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes to_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace mivlo::test
