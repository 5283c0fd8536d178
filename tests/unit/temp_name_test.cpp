// The temporary names made beside a target: within a directory entry's limit, never cutting a
// character in two, and distinct from try to try.
#include "files/temp_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace mivlo {
namespace {

TEST(TemporaryName, ShortNameKeptWhole) {
  char out[kNameMax + 1];
  ASSERT_TRUE(temporary_name("new.res", 0x1234abcd, out, sizeof out));
  EXPECT_STREQ(out, ".new.res.1234abcd.tmp");
}

TEST(TemporaryName, LongNamesCutWithinTheLimitBetweenCharacters) {
  struct Case {
    std::string name;
    std::size_t length;  // of the result
  } cases[] = {
      {std::string(241, 'a'), 255},               // fits exactly
      {std::string(255, 'a'), 255},               // cut to 241 characters
      {std::string(240, 'a') + "\xC3\xA9", 254},  // "é" would be split at 241: cut before it
      {std::string(239, 'a') + "\xE2\x82\xAC\xE2\x82\xAC", 253},  // "€€": cut before both
  };
  for (const Case& c : cases) {
    char out[kNameMax + 1];
    ASSERT_TRUE(temporary_name(c.name.c_str(), 7, out, sizeof out)) << c.name.size();
    EXPECT_EQ(std::strlen(out), c.length) << c.name.size();
    const std::string suffix = ".00000007.tmp";
    const std::string kept(out + 1, std::strlen(out) - 1 - suffix.size());
    EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0) << "a prefix of the name";
    EXPECT_EQ(std::string(out + std::strlen(out) - suffix.size()), suffix) << c.name.size();
  }
}

TEST(TemporaryName, TooSmallRoomIsRefused) {
  char out[16];
  EXPECT_FALSE(temporary_name("new.res", 1, out, sizeof out));
}

TEST(TemporaryName, DosNamesAreEightDotThree) {
  char out[kDosTemporaryNameSize];
  dos_temporary_name(0xFEDCBA98, out);
  EXPECT_STREQ(out, "MIVCBA98.TMP");
}

TEST(TemporaryName, TriesOfOneRunAndNeighbouringSeedsDiffer) {
  std::set<std::uint32_t> numbers;
  for (std::uint32_t seed = 0; seed < 4; ++seed) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
      numbers.insert(temporary_number(seed, attempt));
    }
  }
  EXPECT_EQ(numbers.size(), 4u * 16u);
}

// A taken name is followed by the next number of the seed, for every try there is; any other
// failure ends the tries at once.
TEST(TemporaryName, OnlyATakenNameIsFollowedByAnother) {
  struct Case {
    const char* name;
    unsigned taken;  // the tries whose name exists before one answers `last`
    Made last;
    bool made;
    unsigned tries;
  };
  const Case cases[] = {
      {"made at once", 0, Made::made, true, 1},
      {"made after taken names", 3, Made::made, true, 4},
      {"made at the last try", kTemporaryAttempts - 1, Made::made, true, kTemporaryAttempts},
      {"every name taken", kTemporaryAttempts, Made::made, false, kTemporaryAttempts},
      {"refused at once", 0, Made::failed, false, 1},
      {"refused after a taken name", 1, Made::failed, false, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> tried;
    const bool made = make_under_free_name(7, [&](std::uint32_t number) {
      tried.push_back(number);
      return tried.size() <= c.taken ? Made::exists : c.last;
    });
    EXPECT_EQ(made, c.made) << c.name;
    ASSERT_EQ(tried.size(), c.tries) << c.name;
    for (unsigned attempt = 0; attempt < c.tries; ++attempt) {
      EXPECT_EQ(tried[attempt], temporary_number(7, attempt)) << c.name;
    }
  }
}

}  // namespace
}  // namespace mivlo
