// Reading version-1 files: placement by slot byte, refusals and every short record.
#include "files/reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "records/fields.h"
#include "support/small_buffer_source.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;
using test::V1Fixture;

// The record set is owned by the result on the heap, so a test can inspect it after read()
// returns, whatever the failure was.
struct Read {
  Failure failure;
  std::unique_ptr<RecordSet> rs;
};

// Each call starts from a freshly initialized set and reads the whole byte vector through a
// MemorySource. The set is returned even when reading stops early, so a test sees what was taken
// before the failure.
Read read(const Bytes& file) {
  Read r{Failure::none, std::make_unique<RecordSet>()};
  init_record_set(*r.rs);
  MemorySource source(file.data(), file.size());
  r.failure = read_v1_records(source, *r.rs);
  return r;
}

// Returns all kKeyLength bytes of the key, not stopping at a NUL, so the padding shows: a record
// keyed "SECOND" comes back as "SECOND" followed by four blanks.
std::string key_of(RecordSet& rs, Section section, int slot) {
  const TableView t = v1_table(rs, section);
  return std::string(reinterpret_cast<const char*>(t.record(slot) + t.key_offset), kKeyLength);
}

// With all six counts zero the file is only the 109-byte header and the 186-byte general record,
// 295 bytes in all. The expectation is that both are copied as they stand and that every byte from
// the objective table to the end of the set matches an untouched set.
TEST(Reader, EmptyFileOfAllZeroCountsLeavesEverySlotEmpty) {
  const Bytes file = V1Fixture().bytes();
  ASSERT_EQ(file.size(), 295u);
  Read r = read(file);
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(std::memcmp(&r.rs->v1_header, file.data(), 109), 0);
  EXPECT_EQ(std::memcmp(&r.rs->v1_general, file.data() + 109, 186), 0);
  auto empty = std::make_unique<RecordSet>();
  init_record_set(*empty);
  EXPECT_EQ(std::memcmp(&r.rs->objective, &empty->objective,
                        sizeof(RecordSet) - offsetof(RecordSet, objective)),
            0);
}

TEST(Reader, HeaderAndGeneralAreTakenByteForByte) {
  Bytes file = V1Fixture().bytes();
  // The pattern i * 7 wraps through the Byte cast and covers most byte values. Bytes 0 to 6 keep
  // the signature, and bytes 7 to 12 are zeroed so that no records are announced.
  for (std::size_t i = 13; i < file.size(); ++i) file[i] = static_cast<Byte>(i * 7);
  for (std::size_t i = 7; i < 13; ++i) file[i] = 0;  // counts 0
  Read r = read(file);
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(std::memcmp(&r.rs->v1_header, file.data(), 109), 0);
  EXPECT_EQ(std::memcmp(&r.rs->v1_general, file.data() + 109, 186), 0);
}

// Slot 3 is written twice, and the later record must be the one kept. Slot 0 acts as staging and
// holds the last record read, whatever slot that record named. Slot 2 is never named and keeps its
// blank key.
TEST(Reader, RecordsLandInTheSlotsTheyName) {
  V1Fixture f;
  f.record(Section::objective, 3, "FIRST").record(Section::objective, 1, "SECOND");
  f.record(Section::objective, 3, "THIRD");
  Read r = read(f.bytes());
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(key_of(*r.rs, Section::objective, 1), "SECOND    ");
  EXPECT_EQ(key_of(*r.rs, Section::objective, 3), "THIRD     ") << "the later record wins";
  EXPECT_EQ(key_of(*r.rs, Section::objective, 0), "THIRD     ") << "staging holds the last";
  EXPECT_EQ(key_of(*r.rs, Section::objective, 2), "          ");
}

TEST(Reader, SectionsFollowFileOrderNotCountOrder) {
  // No high-school records and one college record: the bytes after the objective records
  // are a 161-byte college record; the employer record follows the military one.
  V1Fixture f;
  // Byte 160 is the last byte of the 161-byte college record. Setting it to the slot number lets
  // the check on college slot 2 show that the copy reached the record's end.
  f.record(Section::college, 2, "COLLEGE").record_byte(160, 2);
  f.record(Section::employer, 5, "EMPLOYER");
  f.record(Section::military, 4, "MILITARY");
  // Byte 289 of a reference record is the one byte the initialization leaves unwritten, so only
  // the read can put 0xA5 there.
  f.record(Section::reference, 9, "REFERENCE").record_byte(289, 0xA5);
  Read r = read(f.bytes());
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(key_of(*r.rs, Section::college, 2), "COLLEGE   ");
  EXPECT_EQ(r.rs->college.slot[2].slot, 2) << "the odd-sized record is copied to its last byte";
  EXPECT_EQ(key_of(*r.rs, Section::military, 4), "MILITARY  ");
  EXPECT_EQ(key_of(*r.rs, Section::employer, 5), "EMPLOYER  ");
  EXPECT_EQ(key_of(*r.rs, Section::reference, 9), "REFERENCE ");
  EXPECT_EQ(r.rs->reference.slot[9].byte_289, 0xA5);
  EXPECT_EQ(key_of(*r.rs, Section::high_school, 0), "          ");
}

// Slot bytes 0 and 10, and the values on both sides of 127/128, name no entry. Such a record may
// change only the staging slot. Every entry slot keeps its blank key and its own slot number, and
// the reference table after the employer table stays blank.
TEST(Reader, SlotBytesThatNameNoEntryStayInStagingOnly) {
  for (int slot : {0, 10, 127, 128, 255}) {
    V1Fixture f;
    f.record(Section::employer, 2, "KEEP").record(Section::employer, static_cast<Byte>(slot), "X");
    Read r = read(f.bytes());
    ASSERT_EQ(r.failure, Failure::none) << slot;
    EXPECT_EQ(key_of(*r.rs, Section::employer, 0), "X         ") << slot;
    EXPECT_EQ(key_of(*r.rs, Section::employer, 2), "KEEP      ") << slot;
    for (int i = 1; i < kSlots; ++i) {
      if (i != 2) {
        EXPECT_EQ(key_of(*r.rs, Section::employer, i), "          ") << slot;
      }
      EXPECT_EQ(r.rs->employer.slot[i].slot, i) << slot;
    }
    EXPECT_EQ(key_of(*r.rs, Section::reference, 0), "          ")
        << "the table after it is untouched";
  }
}

// The slots cycle through 1 + i % 9. For example, i = 9 writes slot 1 ("HS9"), i = 11 writes slot
// 3 ("HS11"), and slot 4 is written only at i = 3. The college record after them shows that
// exactly twelve records were taken.
TEST(Reader, CountAboveNineReadsEveryRecord) {
  V1Fixture f;
  for (int i = 0; i < 12; ++i) {
    f.record(Section::high_school, static_cast<Byte>(1 + i % 9), "HS" + std::to_string(i));
  }
  f.record(Section::college, 1, "AFTER");
  Read r = read(f.bytes());
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(key_of(*r.rs, Section::high_school, 1), "HS9       ");
  EXPECT_EQ(key_of(*r.rs, Section::high_school, 3), "HS11      ");
  EXPECT_EQ(key_of(*r.rs, Section::high_school, 4), "HS3       ");
  EXPECT_EQ(key_of(*r.rs, Section::college, 1), "AFTER     ");
}

// The second record in slot 4 has a blank key, which leaves the slot empty. Its other fields are
// still copied, so text_6 holds "text kept".
TEST(Reader, BlankKeyRecordEmptiesItsSlot) {
  V1Fixture f;
  f.record(Section::reference, 4, "FULL").record(Section::reference, 4, "").text(6, "text kept");
  Read r = read(f.bytes());
  ASSERT_EQ(r.failure, Failure::none);
  EXPECT_EQ(is_nonblank(r.rs->reference.slot[4].key, kKeyLength), 0);
  EXPECT_EQ(std::memcmp(r.rs->reference.slot[4].text_6, "text kept", 9), 0);
}

// 5000 bytes of 0xFF after the last announced record change neither the result nor the record set.
TEST(Reader, BytesAfterTheLastRecordAreIgnored) {
  V1Fixture f;
  f.record(Section::objective, 1, "ONE").trailer(std::string(5000, '\xFF'));
  Read r = read(f.bytes());
  EXPECT_EQ(r.failure, Failure::none);
  EXPECT_EQ(key_of(*r.rs, Section::objective, 1), "ONE       ");
}

// A count byte of 0xC8 is read as 200, not as a negative value. With 199 records the reference
// section runs short; adding the 200th record lets the read succeed.
TEST(Reader, CountByte200AnnouncesTwoHundredRecords) {
  V1Fixture f;
  for (int i = 0; i < 199; ++i) f.record(Section::reference, 1, "R");
  f.count(Section::reference, 0xC8);
  EXPECT_EQ(read(f.bytes()).failure, Failure::read_reference) << "one record short";
  f.record(Section::reference, 2, "LAST");
  Read r = read(f.bytes());
  EXPECT_EQ(r.failure, Failure::none);
  EXPECT_EQ(key_of(*r.rs, Section::reference, 2), "LAST      ");
}

TEST(Reader, RefusesFilesWithoutTheVersion1Signature) {
  struct Case {
    const char* name;
    Bytes file;
    Failure expected;
  } cases[] = {
      {"empty file", {}, Failure::read_header},
      {"108 bytes", V1Fixture().cut(108).bytes(), Failure::read_header},
      {"version-2 file", V1Fixture().file_byte(6, '2').file_byte(7, 0x1A).bytes(),
       Failure::not_v1_file},
      {"lower-case letters", V1Fixture().header_bytes(0, "resum").bytes(), Failure::not_v1_file},
      {"E instead of 0x90", V1Fixture().file_byte(5, 'E').bytes(), Failure::not_v1_file},
      {"wrong marker", V1Fixture().file_byte(6, 0x00).bytes(), Failure::not_v1_file},
      {"bad signature in a short file", V1Fixture().file_byte(0, 'X').cut(120).bytes(),
       Failure::not_v1_file},
      {"header only", V1Fixture().cut(109).bytes(), Failure::read_general},
      {"general record cut", V1Fixture().cut(294).bytes(), Failure::read_general},
  };
  // The signature is checked before the general record is read. A 120-byte file with a bad
  // signature therefore reports not_v1_file, while one of 109 or 294 bytes with a good signature
  // reports read_general.
  for (const Case& c : cases) EXPECT_EQ(read(c.file).failure, c.expected) << c.name;
}

// One record of every section, two of the reference section; cut inside and at the end.
TEST(Reader, ShortRecordGivesItsSectionsFailure) {
  // Each section gets at least one record, and the reference section gets two, so every section
  // has a first record to cut inside and the reference section also has a boundary between
  // records.
  V1Fixture f;
  f.record(Section::objective, 1, "O").record(Section::high_school, 1, "H");
  f.record(Section::college, 1, "C").record(Section::military, 1, "M");
  f.record(Section::employer, 1, "E").record(Section::reference, 1, "R");
  f.record(Section::reference, 2, "R2");
  ASSERT_EQ(read(f.bytes()).failure, Failure::none);

  // For every section the file is cut at four points: where the first record starts, one byte in,
  // halfway, and one byte before its end. Each cut must give that section's own failure.
  for (Section section : kFileOrder) {
    const std::size_t start = f.record_offset(section, 0);
    const std::size_t size = test::v1_record_size(section);
    for (std::size_t cut : {start, start + 1, start + size / 2, start + size - 1}) {
      // The cut is made on a copy, so f keeps its full length for record_offset and for the next
      // cuts.
      V1Fixture cut_file = f;
      EXPECT_EQ(read(cut_file.cut(cut).bytes()).failure, read_failure(section))
          << "section " << static_cast<int>(section) << " cut at " << cut;
    }
  }
  // Ending exactly after a record that is not the last announced one.
  V1Fixture at_boundary = f;
  // The cut lands exactly where the second reference record begins. The first record is complete,
  // but the count announces two, so the read fails with read_reference.
  EXPECT_EQ(read(at_boundary.cut(f.record_offset(Section::reference, 1)).bytes()).failure,
            Failure::read_reference);
}

using test::SmallBufferSource;

// However small the buffer (one record of the largest kind at least), a section read in chunks
// gives the same record set and the same failure as one read in a single piece.
TEST(Reader, ChunkedSectionsReadAsOnePiece) {
  V1Fixture many;
  for (int i = 0; i < 200; ++i) {
    // Slots 0 to 11: repeated slots, the staging slot and slots that name nothing.
    char key[8];
    std::snprintf(key, sizeof key, "E%d", i);
    // i % 12 runs through slots 0 to 11: the staging slot, slots 1 to 9 several times each, and 10
    // and 11. The longest key, "E199", fits in the 8-byte buffer with its NUL.
    many.record(Section::employer, static_cast<Byte>(i % 12), key);
  }
  many.record(Section::reference, 3, "LAST");
  // The three inputs are a full file, the 200-record file, and that file cut 7 bytes into the
  // 151st employer record, which makes the chunked read fail partway through a section.
  const Bytes files[] = {
      V1Fixture::all_slots_filled().bytes(),
      many.bytes(),
      V1Fixture(many).cut(many.record_offset(Section::employer, 150) + 7).bytes(),
  };
  for (const Bytes& file : files) {
    const Read whole = read(file);
    for (std::size_t cap : {std::size_t{592}, std::size_t{1000}, std::size_t{4096}}) {
      Read chunked{Failure::none, std::make_unique<RecordSet>()};
      init_record_set(*chunked.rs);
      SmallBufferSource source(file, cap);
      chunked.failure = read_v1_records(source, *chunked.rs);
      EXPECT_EQ(chunked.failure, whole.failure) << "buffer " << cap;
      // Comparing the whole RecordSet catches any slot the chunked read placed differently,
      // including the staging slot and the tables after the employer table.
      EXPECT_EQ(std::memcmp(chunked.rs.get(), whole.rs.get(), sizeof(RecordSet)), 0)
          << "buffer " << cap << ", file of " << file.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace mivlo
