// What mivlo-show reads: every record the conversion's reader takes and where it goes, each
// record's fate in the conversion, where a damaged file stops and what the line says, and how
// the records of a version-2 file are divided among its sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/reader.h"
#include "records/fields.h"
#include "show/layout.h"
#include "show/shown_file.h"
#include "support/conversion.h"
#include "support/small_buffer_source.h"
#include "support/two_readings.h"
#include "support/v1_fixture.h"

namespace mivlo::show {
namespace {

using test::Bytes;
using test::V1Fixture;

struct Shown {
  std::unique_ptr<ShownFile> file = std::make_unique<ShownFile>();
  std::unique_ptr<RecordSet> rs = std::make_unique<RecordSet>();
  Bytes bytes;
};

Shown show(Bytes bytes) {
  Shown s;
  s.bytes = std::move(bytes);
  read_file(s.bytes.data(), s.bytes.size(), false, *s.file, *s.rs);
  return s;
}

// "PREFIX, N bytes are missing"
std::string with_missing(const char* prefix, std::size_t missing) {
  char line[256];
  std::snprintf(line, sizeof line, "%s, %zu bytes are missing", prefix, missing);
  return line;
}

std::string stop_line(const Shown& s) {
  char line[256];
  const std::size_t n = describe_stop(*s.file, s.bytes.size(), line, sizeof line);
  return std::string(line, n);
}

// "O3": a letter and a digit.
std::string key_of(char letter, int digit) {
  return {letter, static_cast<char>('0' + digit)};
}

using test::SmallBufferSource;

// Every record is shown in file order with the slot its slot byte names, and the slot tables
// of the conversion's reader end holding the last record shown for each slot, however the
// source cuts the sections into pieces.
TEST(ShowReader, EveryRecordIsShownWithTheSlotItGoesTo) {
  V1Fixture f;
  const int slots[] = {3, 0, 1, 3, 10, 9, 255, 1};
  for (int i = 0; i < 8; ++i) {
    f.record(Section::objective, static_cast<Byte>(slots[i]), key_of('O', i));
    f.record(Section::employer, static_cast<Byte>(slots[7 - i]), key_of('E', i));
  }
  const Bytes file = f.bytes();
  const Shown s = show(file);
  ASSERT_EQ(s.file->record_count, 16u);
  for (int i = 0; i < 8; ++i) {
    const ShownRecord& o = s.file->records[i];
    const ShownRecord& e = s.file->records[8 + i];
    const char* key =
        reinterpret_cast<const char*>(file.data()) + o.offset + key_offset(Section::objective, 1);
    EXPECT_EQ(o.section, Section::objective);
    EXPECT_EQ(std::string(key, 10), key_of('O', i) + "        ");
    EXPECT_EQ(o.slot, slots[i] >= 1 && slots[i] <= 9 ? slots[i] : 0) << i;
    EXPECT_EQ(e.section, Section::employer);
    EXPECT_EQ(e.slot, slots[7 - i] >= 1 && slots[7 - i] <= 9 ? slots[7 - i] : 0) << i;
  }

  auto plain = std::make_unique<RecordSet>();
  init_record_set(*plain);
  MemorySource whole(file.data(), file.size());
  ASSERT_EQ(read_v1_records(whole, *plain), Failure::none);
  for (std::size_t cap : {std::size_t{592}, std::size_t{1000}, file.size()}) {
    auto rs = std::make_unique<RecordSet>();
    init_record_set(*rs);
    SmallBufferSource source(file, cap);
    ASSERT_EQ(read_v1_records(source, *rs), Failure::none) << cap;
    EXPECT_EQ(std::memcmp(rs.get(), plain.get(), sizeof(RecordSet)), 0) << "buffer " << cap;
    for (std::size_t i = 0; i < s.file->record_count; ++i) {
      const ShownRecord& r = s.file->records[i];
      const bool last = std::none_of(s.file->records + i + 1, s.file->records + 16,
                                     [&r](const ShownRecord& later) {
                                       return later.section == r.section && later.slot == r.slot;
                                     });
      if (r.slot == 0 || !last) continue;
      const TableView table = v1_table(*rs, r.section);
      EXPECT_EQ(std::memcmp(table.record(r.slot), file.data() + r.offset, table.record_size), 0)
          << "record " << i + 1 << ", buffer " << cap;
    }
  }
}

TEST(ShowReader, EveryRecordSaysWhatTheConversionDoesWithIt) {
  V1Fixture f;
  f.record(Section::objective, 3, "FIRST");               // 1: replaced by 6
  f.record(Section::objective, 0, "ZERO");                // 2: no slot
  f.record(Section::objective, 10, "TEN");                // 3: no slot
  f.record(Section::objective, 2, "");                    // 4: blank key, the last for slot 2
  f.record(Section::objective, 3, "SECOND");              // 5: replaced by 6
  f.record(Section::objective, 3, "THIRD");               // 6: kept in 3
  f.record(Section::objective, 5, "KEEP");                // 7: replaced by 8, whose key is blank
  f.record(Section::objective, 5, "");                    // 8: blank key: slot 5 stays empty
  f.record(Section::objective, 9, std::string("\0", 1));  // 9: a NUL is not blank: kept
  f.record(Section::military, 4, "MIL");  // military: kept through its widened table
  struct Expected {
    Fate fate;
    int slot;
    int by;
  } const expected[] = {
      {Fate::replaced, 3, 6},  {Fate::no_slot, 0, 0},   {Fate::no_slot, 0, 0},
      {Fate::blank_key, 2, 0}, {Fate::replaced, 3, 6},  {Fate::kept, 3, 0},
      {Fate::replaced, 5, 8},  {Fate::blank_key, 5, 0}, {Fate::kept, 9, 0},
      {Fate::kept, 4, 0},
  };
  const Shown s = show(f.bytes());
  ASSERT_EQ(s.file->stop, Stop::none);
  ASSERT_EQ(s.file->record_count, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ShownRecord& r = s.file->records[i];
    EXPECT_EQ(r.fate, expected[i].fate) << "record " << i + 1;
    EXPECT_EQ(r.slot, expected[i].slot) << "record " << i + 1;
    EXPECT_EQ(r.by, expected[i].by) << "record " << i + 1;
  }
  EXPECT_EQ(s.file->kept, 3);
  EXPECT_EQ(s.file->dropped, 7);
  // What the writer makes of the same file.
  EXPECT_EQ(s.file->converted_size, test::v2_bytes(*test::converted_set(f)).size());
  EXPECT_EQ(s.file->converted_size, kV2PrefixSize + 2 * kObjectiveSize + kMilitaryV2Size);
}

// A file cut short: the whole records before the cut are there, also those of the section the
// reader could not finish, and the line names the record and counts the bytes.
TEST(ShowReader, DamagedVersion1FileStopsAtTheRecordItCannotRead) {
  V1Fixture f;
  f.record(Section::objective, 1, "O");
  for (int i = 0; i < 5; ++i) f.record(Section::employer, 1, key_of('E', i));
  f.record(Section::reference, 1, "R");
  const std::size_t third = f.record_offset(Section::employer, 2);
  const std::size_t full = f.bytes().size();
  struct Case {
    std::size_t cut;
    Stop stop;
    std::size_t records;
    std::size_t rest;
    std::string line;
  } const cases[] = {
      {50, Stop::header, 0, 0, "Error reading header record: 50 of its 109 bytes remain"},
      {200, Stop::general, 0, 109,
       "Error reading general record: 91 of its 186 bytes remain, " + std::to_string(full - 200) +
           " bytes are missing"},
      {third + 100, Stop::record, 3, third,
       with_missing("Error reading employer record 3 of 5: 100 of its 592 bytes remain",
                    full - third - 100)},
      {third, Stop::record, 3, third,
       with_missing("Error reading employer record 3 of 5: 0 of its 592 bytes remain",
                    full - third)},
      {full - 1, Stop::record, 6, full - 290,
       "Error reading reference record 1 of 1: 289 of its 290 bytes remain, 1 bytes are "
       "missing"},
  };
  for (const Case& c : cases) {
    const Shown s = show(V1Fixture(f).cut(c.cut).bytes());
    EXPECT_EQ(s.file->stop, c.stop) << c.cut;
    EXPECT_EQ(s.file->record_count, c.records) << c.cut;
    EXPECT_EQ(s.file->rest, c.rest) << c.cut;
    EXPECT_EQ(stop_line(s), c.line) << c.cut;
    EXPECT_NE(s.file->failure, Failure::none) << "the conversion refuses it: " << c.cut;
    for (std::size_t i = 0; i < s.file->record_count; ++i) {
      EXPECT_EQ(s.file->records[i].fate, Fate::none) << "no fate in a refused file";
    }
  }
}

TEST(ShowReader, VersionIsToldBySignature) {
  const Bytes v1 = V1Fixture().bytes();
  Bytes v2 = v1;
  v2[6] = '2', v2[7] = 0x1A;
  struct Case {
    Bytes bytes;
    int version;
  } const cases[] = {
      {v1, 1},
      {v2, 2},
      {Bytes(v2.begin(), v2.begin() + 7), 2},
      {Bytes(v1.begin(), v1.begin() + 4), 0},
      {{}, 0},
      {Bytes(v2.begin(), v2.begin() + 6), 0},
      {test::to_bytes("RESUME"), -1},
      {test::to_bytes("plain text"), -1},
      {V1Fixture().file_byte(7, 0x1A).file_byte(6, '3').bytes(), -1},
      {V1Fixture().file_byte(7, 0).file_byte(6, '2').bytes(), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_of(c.bytes.data(), c.bytes.size()), c.version) << c.bytes.size();
  }
}

// The version-2 file of a conversion that dropped records: its counts are more than the
// records present, and the records are found where the writer put them.
TEST(ShowReader, Version2RecordsAreFoundAlthoughTheCountsSayMore) {
  V1Fixture f;
  f.record(Section::objective, 2, "O2").record(Section::objective, 0, "DROP");
  f.record(Section::objective, 1, "O1");
  f.record(Section::college, 7, "").record(Section::college, 7, "C7");
  f.record(Section::military, 4, "M4").record(Section::military, 4, "");
  f.record(Section::reference, 9, "R9").record_byte(289, 0x41);
  const Bytes v2 = test::v2_bytes(*test::converted_set(f));
  const Shown s = show(v2);
  ASSERT_EQ(s.file->version, 2);
  EXPECT_EQ(s.file->stop, Stop::none);
  EXPECT_FALSE(s.file->uncertain);
  EXPECT_EQ(s.file->rest, v2.size());
  struct Expected {
    Section section;
    int slot;
  } const expected[] = {{Section::objective, 1},
                        {Section::objective, 2},
                        {Section::college, 7},
                        {Section::reference, 9}};
  ASSERT_EQ(s.file->record_count, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(s.file->records[i].section, expected[i].section) << i;
    EXPECT_EQ(s.file->records[i].slot, expected[i].slot) << i;
  }

  // Cut inside its last record: the records before it, and the bytes left over.
  const Shown cut = show(Bytes(v2.begin(), v2.end() - 10));
  EXPECT_EQ(cut.file->stop, Stop::leftover);
  EXPECT_EQ(cut.file->record_count, 3u);
  EXPECT_EQ(stop_line(cut),
            "Error reading the record after college record 1: 280 bytes remain that make no "
            "record the header announces");
  // One byte too many is no record either.
  Bytes longer = v2;
  longer.push_back(0);
  EXPECT_EQ(show(longer).file->stop, Stop::leftover);
}

// Two reference records take as many bytes as three high-school and two college records; where
// the bytes make sense both ways, the reading with the most records is shown, and said to be
// uncertain.
TEST(ShowReader, Version2RecordsThatFitTwoWaysAreMarked) {
  Bytes v2 = test::v2_read_two_ways();
  const Shown s = show(v2);
  EXPECT_EQ(s.file->stop, Stop::none);
  EXPECT_TRUE(s.file->uncertain);
  ASSERT_EQ(s.file->record_count, 5u);
  EXPECT_EQ(s.file->records[0].section, Section::high_school);
  EXPECT_EQ(s.file->records[4].section, Section::college);

  // With no high-school record announced, only the reference records fit.
  v2[count_offset(Section::high_school, 2)] = 0;
  const Shown other = show(v2);
  EXPECT_FALSE(other.file->uncertain);
  ASSERT_EQ(other.file->record_count, 2u);
  EXPECT_EQ(other.file->records[0].section, Section::reference);

  // With two announced, two high-school records and bytes left over are as many records: the
  // reading that uses up every byte is shown, and said to be uncertain.
  v2[count_offset(Section::high_school, 2)] = 2;
  const Shown two = show(v2);
  EXPECT_TRUE(two.file->uncertain);
  EXPECT_EQ(two.file->stop, Stop::none);
  ASSERT_EQ(two.file->record_count, 2u);
  EXPECT_EQ(two.file->records[0].section, Section::reference);
}

// Where each record of a version-2 file the writer made stands: the records of slots 1 to 9
// whose keys are not blank, section by section.
std::vector<std::pair<std::size_t, Section>> written_records(RecordSet& rs) {
  std::vector<std::pair<std::size_t, Section>> records;
  std::size_t at = kV2PrefixSize;
  for (Section section : kFileOrder) {
    const TableView table = v2_table(rs, section);
    for (int slot = 1; slot < kSlots; ++slot) {
      if (!is_nonblank(table.record(slot) + table.key_offset, kKeyLength)) continue;
      records.emplace_back(at, section);
      at += table.record_size;
    }
  }
  return records;
}

// A version-1 file of records drawn from a small generator, as a careless or damaged editor
// may leave them: texts blank, printable or any bytes at all; keys mostly set, some blank; slot
// bytes from 0 to 10, repeated at will.
V1Fixture drawn_file(std::uint32_t seed) {
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<Byte>(state >> 16);
  };
  V1Fixture f;
  for (Section section : kFileOrder) {
    const int count = next() % 6;
    for (int i = 0; i < count; ++i) {
      std::string bytes(record_layout(section, 1).size, ' ');
      const int kind = next() % 10;
      for (char& c : bytes) {
        if (kind >= 4) c = static_cast<char>(kind < 7 ? ' ' + next() % 95 : next());
      }
      std::string key(10, ' ');
      if (next() % 5 != 0) {
        for (char& c : key) c = static_cast<char>("AB0123 \t\x80"[next() % 9]);
      }
      f.record(section, static_cast<Byte>(next() % 11), key).text(0, bytes);
      f.text(key_offset(section, 1), key).record_byte(slot_offset(section, 1), next() % 11);
    }
  }
  return f;
}

// Version-2 files that mivlo made, cut short: the records shown are those the writer wrote whole
// before the cut, at their offsets and in their sections, unless the reading is said to be
// uncertain. At each of these cuts, the reading that reached furthest showed records that were
// never written (their bytes read as records of other sections), with no word.
TEST(ShowReader, CutVersion2FilesShowOnlyWrittenRecordsOrSayTheReadingIsUncertain) {
  struct Case {
    std::uint32_t seed;
    std::size_t cut;
  } const cases[] = {
      {2, 839}, {9, 1356}, {13, 1060}, {16, 1469}, {36, 1178}, {41, 1824}, {45, 1747}, {88, 1054},
  };
  for (const Case& c : cases) {
    auto rs = test::converted_set(drawn_file(c.seed));
    const Bytes v2 = test::v2_bytes(*rs);
    const auto written = written_records(*rs);
    ASSERT_LT(c.cut, v2.size()) << c.seed;
    const Shown s = show(Bytes(v2.begin(), v2.begin() + c.cut));
    if (s.file->uncertain) continue;
    std::vector<std::pair<std::size_t, Section>> whole;
    for (const auto& w : written) {
      if (w.first + record_layout(w.second, 2).size <= c.cut) whole.push_back(w);
    }
    std::vector<std::pair<std::size_t, Section>> shown;
    for (std::size_t i = 0; i < s.file->record_count; ++i) {
      shown.emplace_back(s.file->records[i].offset, s.file->records[i].section);
    }
    EXPECT_EQ(shown, whole) << "seed " << c.seed << ", cut at " << c.cut;
  }
}

// A version-2 file cut to 1,774 bytes, inside its first employer record: the reading that
// reached furthest showed no college or military record and an employer record at 898 made of
// their bytes.
TEST(ShowReader, Version2FileCutInsideAnEmployerRecordShowsItsRecords) {
  const Bytes cut = test::read_file(MIVLO_SOURCE_DIR "/tests/fixtures/v2-cut-1774.res");
  const Shown s = show(cut);
  EXPECT_FALSE(s.file->uncertain);
  EXPECT_EQ(s.file->stop, Stop::leftover);
  struct Expected {
    Section section;
    std::size_t offset;
  } const expected[] = {
      {Section::high_school, 468}, {Section::high_school, 554}, {Section::high_school, 640},
      {Section::high_school, 726}, {Section::high_school, 812}, {Section::college, 898},
      {Section::military, 1059},   {Section::military, 1186},
  };
  ASSERT_EQ(s.file->record_count, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(s.file->records[i].section, expected[i].section) << i;
    EXPECT_EQ(s.file->records[i].offset, expected[i].offset) << i;
  }
  EXPECT_EQ(s.file->rest, 1313u);
}

}  // namespace
}  // namespace mivlo::show
