// Writing version-2 files: which records go out, in what order, and what each failure leaves.
#include "files/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "support/buffer_sink.h"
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
  test::BufferSink sink(capacity);
  Written w{};
  w.failure = write_v2_records(sink, rs, w.last_written);
  w.bytes = sink.bytes;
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

// A temporary file read back before it takes the target's place, as on a system whose file
// layer may report a write it could not store as done: what it gives back is what a test says.
class ReadBackTarget final : public Target {
 public:
  enum class Reading { same, byte_changed, short_by_one, one_more, cannot_reopen };
  explicit ReadBackTarget(Reading reading) : reading_(reading), old_(*this) {}

  Bytes placed = test::to_bytes("an earlier version-2 file");
  bool discarded = false;

  std::ptrdiff_t write(const void* data, std::size_t size) override {
    const Byte* bytes = static_cast<const Byte*>(data);
    written_.insert(written_.end(), bytes, bytes + size);
    return static_cast<std::ptrdiff_t>(size);
  }
  bool is_temporary() const override { return true; }
  bool has_room() override { return true; }
  bool needs_sync() override { return true; }
  bool sync() override { return true; }
  bool close() override { return true; }
  bool finish_content() override { return true; }
  bool reads_back() const override { return true; }
  OldFile* reopen() override {
    if (reading_ == Reading::cannot_reopen) return nullptr;
    stored_ = written_;
    if (reading_ == Reading::byte_changed) stored_[stored_.size() / 2] ^= 1;
    if (reading_ == Reading::short_by_one) stored_.pop_back();
    if (reading_ == Reading::one_more) stored_.push_back(0);
    old_.at = 0;
    return &old_;
  }
  bool put_in_place() override {
    placed = written_;
    return true;
  }
  void discard() override { discarded = true; }
  void sync_directory() override {}
  void release() override {}

 private:
  // Reads what reopen() stored, at most 100 bytes at a time.
  struct Stored final : OldFile {
    explicit Stored(ReadBackTarget& target) : target_(target) {}
    std::size_t at = 0;
    std::ptrdiff_t read(void* data, std::size_t size) override {
      const std::size_t left = target_.stored_.size() - at;
      const std::size_t n = std::min({size, left, std::size_t{100}});
      std::memcpy(data, target_.stored_.data() + at, n);
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    void close() override {}
    bool read_ahead() const override { return true; }
    FileIdentity identity() const override { return {}; }

   private:
    ReadBackTarget& target_;
  };

  Reading reading_;
  Bytes written_;
  Bytes stored_;
  Stored old_;
};

// The file read back must hold exactly the new content, every byte and no more; otherwise it is
// discarded, the target keeps what it held, and the last record written is named.
TEST(Writer, ReadBackThatDiffersLeavesTheTarget) {
  using Reading = ReadBackTarget::Reading;
  const struct {
    const char* name;
    Reading reading;
    Failure expected;
  } cases[] = {
      {"same", Reading::same, Failure::none},
      {"byte changed", Reading::byte_changed, Failure::write_reference},
      {"short by one", Reading::short_by_one, Failure::write_reference},
      {"one byte more", Reading::one_more, Failure::write_reference},
      {"cannot be opened again", Reading::cannot_reopen, Failure::write_reference},
  };
  auto rs = test::converted_set(V1Fixture::all_slots_filled());
  const Bytes expected = write_to_memory(*rs).bytes;
  for (const auto& c : cases) {
    auto target = std::make_unique<ReadBackTarget>(c.reading);
    EXPECT_EQ(write_v2_to(*target, *rs), c.expected) << c.name;
    EXPECT_EQ(target->discarded, c.expected != Failure::none) << c.name;
    EXPECT_EQ(target->placed,
              c.expected == Failure::none ? expected : test::to_bytes("an earlier version-2 file"))
        << c.name;
  }
}

}  // namespace
}  // namespace mivlo
