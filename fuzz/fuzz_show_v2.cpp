// Reads any bytes behind a version-2 signature as mivlo-show does and checks the reading of
// its records against a model that counts every reading: the reading shown is the one with the
// most records among those that use up every byte, or, where none does, among all, the
// earliest sections taking the most of equals; it is uncertain exactly when another reading
// has as many records or also uses up every byte. Then shows it both ways.
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "show/layout.h"
#include "show/shown_file.h"
#include "show_fuzz.h"

namespace {

using namespace mivlo;
using namespace mivlo::show;

constexpr Byte kStart[] = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90, 0x32, 0x1A};
constexpr int kNone = -1000;

// Every reading: section i takes k records from `at`, each with a slot byte from 1 to 9 above
// the one before, a key with a byte other than a blank, at most its count and 9.
class Model {
 public:
  Model(const Byte* bytes, std::size_t end) : bytes_(bytes), end_(end) {}

  // The most records the sections from i on can take from `at`; for `exact`, only readings
  // that end at the end of the bytes (kNone where there is none).
  int most(int i, std::size_t at, bool exact) {
    if (i == 6) return !exact || at == end_ ? 0 : kNone;
    const auto key = std::make_tuple(i, at, exact ? 1 : 0);
    if (const auto found = most_.find(key); found != most_.end()) return found->second;
    int best = kNone;
    for (int k = 0; k <= run(i, at); ++k) {
      const int rest = most(i + 1, at + k * size(i), exact);
      if (rest != kNone && k + rest > best) best = k + rest;
    }
    return most_[key] = best;
  }

  // How many readings from `at` take at least `need` records (`exact`: and end at the end),
  // counted up to 2.
  int readings(int i, std::size_t at, int need, bool exact) {
    if (need < 0) need = 0;
    if (i == 6) return (!exact || at == end_) && need == 0 ? 1 : 0;
    const auto key = std::make_tuple(i, at, need * 2 + (exact ? 1 : 0));
    if (const auto found = readings_.find(key); found != readings_.end()) return found->second;
    int count = 0;
    for (int k = 0; k <= run(i, at) && count < 2; ++k) {
      count += readings(i + 1, at + k * size(i), need - k, exact);
    }
    if (count > 2) count = 2;
    return readings_[key] = count;
  }

  // The reading of `total` records that gives the earliest sections the most.
  void choose(std::size_t at, int total, bool exact, int (&choice)[6]) {
    for (int i = 0; i < 6; ++i) {
      for (int k = run(i, at); k >= 0; --k) {
        const int rest = most(i + 1, at + k * size(i), exact);
        if (rest != kNone && k + rest == total) {
          choice[i] = k;
          break;
        }
      }
      at += choice[i] * size(i);
      total -= choice[i];
    }
  }

 private:
  static std::size_t size(int i) { return record_layout(kFileOrder[i], 2).size; }

  int run(int i, std::size_t at) const {
    const Section section = kFileOrder[i];
    const int count = bytes_[count_offset(section, 2)];
    const int limit = count < 9 ? count : 9;
    int k = 0;
    int last = 0;
    while (k < limit && at + (k + 1) * size(i) <= end_) {
      const Byte* record = bytes_ + at + k * size(i);
      const int slot = record[slot_offset(section, 2)];
      bool blank = true;
      for (int j = 0; j < 10; ++j) blank = blank && record[key_offset(section, 2) + j] == ' ';
      if (slot <= last || slot > 9 || blank) break;
      last = slot;
      ++k;
    }
    return k;
  }

  const Byte* bytes_;
  std::size_t end_;
  std::map<std::tuple<int, std::size_t, int>, int> most_;
  std::map<std::tuple<int, std::size_t, int>, int> readings_;
};

Byte g_bytes[kV1MaxSize];
ShownFile g_file;
RecordSet g_unused;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t held = behind_signature(kStart, data, size, g_bytes, sizeof g_bytes);
  read_file(g_bytes, held, false, g_file, g_unused);
  require(g_file.version == 2);

  if (held >= kV2PrefixSize) {
    Model model(g_bytes, held);
    const int exact = model.most(0, kV2PrefixSize, true);
    const bool fits = exact != kNone;
    const int total = fits ? exact : model.most(0, kV2PrefixSize, false);
    int expected[6] = {};
    model.choose(kV2PrefixSize, total, fits, expected);
    // The records shown: back to back, in file order; how many of each section.
    int shown[6] = {};
    std::size_t at = kV2PrefixSize;
    int section = 0;
    for (std::size_t i = 0; i < g_file.record_count; ++i) {
      const ShownRecord& r = g_file.records[i];
      while (kFileOrder[section] != r.section) require(++section < 6);
      require(r.offset == at && r.index == ++shown[section]);
      at += record_layout(r.section, 2).size;
    }
    require(std::memcmp(shown, expected, sizeof expected) == 0);
    require(g_file.rest == at);
    require((g_file.stop == Stop::none) == fits);
    require(!fits || at == held);
    const bool others = model.readings(0, kV2PrefixSize, total, false) > 1;
    const bool uncertain = fits ? model.readings(0, kV2PrefixSize, 0, true) > 1 || others : others;
    require(g_file.uncertain == uncertain);
  }

  show_both_ways(g_file, held);
  return 0;
}
