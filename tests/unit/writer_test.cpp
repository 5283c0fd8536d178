// Writing version-2 files: which records go out, in what order, and what each failure leaves.
#include "files/writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/conversion.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;
using test::V1Fixture;

struct Written {
  Failure failure;
  Failure last_written;
  Bytes bytes;
};

Written write_to_memory(RecordSet& rs, std::size_t capacity = kV2MaxSize) {
  Bytes buffer(capacity);
  MemorySink sink(buffer.data(), buffer.size());
  Written w{};
  w.failure = write_v2_records(sink, rs, w.last_written);
  buffer.resize(sink.size());
  w.bytes = buffer;
  return w;
}

const Byte kV2Signature[8] = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90, 0x32, 0x1A};

TEST(Writer, EmptySetGivesHeaderAndGeneralOnly) {
  auto rs = test::converted_set(V1Fixture());
  const Written w = write_to_memory(*rs);
  ASSERT_EQ(w.failure, Failure::none);
  ASSERT_EQ(w.bytes.size(), 468u);
  EXPECT_EQ(std::memcmp(w.bytes.data(), kV2Signature, 8), 0);
  EXPECT_EQ(std::memcmp(w.bytes.data() + 8, reinterpret_cast<Byte*>(&rs->v2_header) + 8, 112), 0);
  EXPECT_EQ(std::memcmp(w.bytes.data() + 120, &rs->v2_general, 348), 0);
}

TEST(Writer, EverySlotFilledGivesTheLargestFile) {
  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  const Written w = write_to_memory(*rs);
  ASSERT_EQ(w.failure, Failure::none);
  ASSERT_EQ(w.bytes.size(), 13662u);
  // Sections in file order, slots ascending: the first military record (127 bytes) follows
  // nine objective, high-school and college records.
  const std::size_t military = 468 + 9 * (210 + 86 + 161);
  EXPECT_EQ(std::memcmp(w.bytes.data() + military, &rs->military_v2.slot[1], 127), 0);
  EXPECT_EQ(std::memcmp(w.bytes.data() + 13662 - 290, &rs->reference.slot[9], 290), 0);
}

TEST(Writer, OnlyNonBlankKeysOfSlotsOneToNineGoOut) {
  V1Fixture f;
  f.record(Section::objective, 5, "FIVE").record(Section::objective, 2, "TWO");
  f.record(Section::objective, 0, "STAGED");                  // slot 0: never written
  f.record(Section::objective, 1, "").text(0, "no key");      // blank key: skipped
  f.record(Section::reference, 7, std::string("AB\0CD", 5));  // NUL in the key: written
  auto rs = test::converted_set(f);
  const Written w = write_to_memory(*rs);
  ASSERT_EQ(w.failure, Failure::none);
  ASSERT_EQ(w.bytes.size(), 468u + 2 * 210 + 290);
  EXPECT_EQ(w.bytes[8], 4) << "four read, two written: the count is carried";
  EXPECT_EQ(std::memcmp(w.bytes.data() + 468 + 198, "TWO       ", 10), 0) << "slot order";
  EXPECT_EQ(std::memcmp(w.bytes.data() + 468 + 210 + 198, "FIVE      ", 10), 0);
  EXPECT_EQ(std::memcmp(w.bytes.data() + 468 + 420 + 277, "AB\0CD     ", 10), 0);
}

// Every record of the largest file fails in turn: the failure names that record, the records
// before it were complete, and nothing after it is tried.
TEST(Writer, EachRecordsFailureNamesThatRecord) {
  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  struct Point {
    std::size_t offset;
    Failure failure;
    Failure last;
  };
  std::vector<Point> points = {{0, Failure::write_header, Failure::none},
                               {120, Failure::write_general, Failure::write_header}};
  std::size_t at = 468;
  Failure last = Failure::write_general;
  for (Section section : kFileOrder) {
    for (int slot = 1; slot < kSlots; ++slot) {
      points.push_back({at, write_failure(section), last});
      at += v2_table(*rs, section).record_size;
      last = write_failure(section);
    }
  }
  ASSERT_EQ(at, kV2MaxSize);
  for (const Point& p : points) {
    const Written w = write_to_memory(*rs, p.offset + 1);
    EXPECT_EQ(w.failure, p.failure) << "at " << p.offset;
    EXPECT_EQ(w.last_written, p.last) << "at " << p.offset;
    EXPECT_EQ(w.bytes.size(), p.offset) << "at " << p.offset;
  }
}

}  // namespace
}  // namespace mivlo
