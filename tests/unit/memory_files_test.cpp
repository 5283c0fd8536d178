// The in-memory system's own bounds: a file's storage is the caller's and is never overrun.
#include "files/memory_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "main/run.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

// A target whose storage cannot take the new file keeps what it held, like a full disk.
TEST(MemoryFiles, TargetTooSmallForTheNewFileKeepsItsContent) {
  test::Bytes old_bytes = test::V1Fixture().bytes();
  Byte small[kV2PrefixSize - 1] = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  MemoryFile table[] = {{"old.res", old_bytes.data(), old_bytes.size(), old_bytes.size(), true},
                        {"new.res", small, sizeof small, 7, true}};
  auto files = std::make_unique<MemoryFiles>(table, 2);
  auto rs = std::make_unique<RecordSet>();
  OldFile* old = files->open_old("old.res");
  Target* target = files->open_target("new.res", FileIdentity{}, 0);
  ASSERT_TRUE(old != nullptr && target != nullptr);
  EXPECT_EQ(convert_opened(*old, *target, *rs), Failure::new_open);
  EXPECT_EQ(table[1].size, 7u);
  EXPECT_EQ(std::memcmp(small, "earlier", 7), 0);
  EXPECT_EQ(small[7], 0) << "nothing written past what it held";
}

}  // namespace
}  // namespace mivlo
