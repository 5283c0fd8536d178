// A conversion failed at every call of the files service it makes: each gives its message and
// status 1, and leaves the existing new file (or the old file itself, when both names are one)
// exactly as it was. The sweep runs on the in-memory system, and once more on this system's
// real files, where only a real system shows that no temporary file is left and that the file
// is the same file (inode and mode) afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "main/run.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/faulty_files.h"
#include "support/memory_system.h"
#include "support/string_stream.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;
using test::FaultyFiles;
using test::StringStream;
using test::V1Fixture;
using Call = FaultyFiles::Call;

const char* const kSection[] = {"objective", "High School", "college",
                                "military",  "employer",    "reference"};

struct FaultPoint {
  std::string name;
  Call call;
  int at;
  std::string message;     // empty: the conversion still succeeds
  int write_failing = -1;  // for a call made only after a failure: the write that fails first
};

// Every call of the seam that converting the largest file makes, failed in turn. The old file
// is read without read-ahead, so that each record or section is a read of its own.
std::vector<FaultPoint> fault_points() {
  std::vector<FaultPoint> points = {
      {"open old", Call::open_old, 0, "Old File: Invalid Filename and/or Pathname."},
  };
  for (int call = 0; call < 2 + 6; ++call) {
    const std::string record = call == 0 ? "header" : call == 1 ? "general" : kSection[call - 2];
    points.push_back(
        {"read " + std::to_string(call), Call::read, call, "Error reading " + record + " record."});
  }
  // The old file was only read: a failed close loses nothing.
  points.push_back({"close old", Call::close_old, 0, ""});
  points.push_back({"open target", Call::open_target, 0, "New File: Invalid Pathname."});
  // No room for the whole file: nothing is written.
  points.push_back({"has room", Call::has_room, 0, "Error writing header record."});
  for (int call = 0; call < 2 + 6 * 9; ++call) {
    const std::string record = call == 0   ? "header"
                               : call == 1 ? "general"
                                           : kSection[(call - 2) / 9];
    points.push_back({"write " + std::to_string(call), Call::write, call,
                      "Error writing " + record + " record."});
  }
  // Making the file durable fails: the last record written is named.
  points.push_back({"sync", Call::sync, 0, "Error writing reference record."});
  points.push_back({"close", Call::close, 0, "Error writing reference record."});
  // The file would not be what the old one was, or cannot take its name.
  points.push_back({"finish content", Call::finish_content, 0, "New File: Invalid Pathname."});
  points.push_back({"put in place", Call::put_in_place, 0, "New File: Invalid Pathname."});
  // The temporary file of a failed write cannot be removed: the target is still as it was.
  points.push_back({"discard", Call::discard, 0, "Error writing objective record.", 2});
  // Best effort once the new content is in place.
  points.push_back({"sync directory", Call::sync_directory, 0, ""});
  points.push_back({"release", Call::release, 0, ""});
  return points;
}

// One system the sweep runs on: its files, the names of the two files, and what a test asks of
// the target between the runs.
struct SweepSystem {
  Files& files;
  std::string old_name;
  std::string new_name;
  std::function<void(const Bytes&)> put_target;  // the target afresh, with this content
  std::function<void(const FaultPoint& point)> expect_unchanged;
  std::function<Bytes()> target_content;
};

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override { disk_.current = 2; }

  int convert(const std::string& old_name, const std::string& new_name, Files& files) {
    const char* argv[] = {"mivlo", old_name.c_str(), new_name.c_str()};
    console_.out.clear();
    System system{console_, disk_, files};
    return run(3, argv, system, *rs_);
  }

  // Fails each point in turn, each on a target put back as it was; a point that does not fail
  // the conversion leaves the new file in place.
  void sweep(SweepSystem& system, const Bytes& earlier) {
    FaultyFiles faulty(system.files);
    const Bytes expected_v2 = test::v2_bytes(*test::converted_set(V1Fixture::all_slots_filled()));
    for (const FaultPoint& point : fault_points()) {
      system.put_target(earlier);
      faulty.reset();
      faulty.no_read_ahead = true;
      faulty.fail(point.call, point.at);
      if (point.write_failing >= 0) faulty.fail(Call::write, point.write_failing);
      const int status = convert(system.old_name, system.new_name, faulty);
      EXPECT_GT(faulty.calls(point.call), point.at) << point.name << ": the call was made";
      EXPECT_EQ(console_.out, point.message) << point.name;
      if (point.message.empty()) {
        EXPECT_EQ(status, 0) << point.name;
        EXPECT_EQ(system.target_content(), expected_v2) << point.name;
      } else {
        EXPECT_EQ(status, 1) << point.name;
        system.expect_unchanged(point);
      }
    }
    // The sweep reached past the last call: with no failure, the file is replaced.
    system.put_target(earlier);
    faulty.reset();
    faulty.no_read_ahead = true;
    EXPECT_EQ(convert(system.old_name, system.new_name, faulty), 0);
    EXPECT_EQ(system.target_content(), expected_v2);
    EXPECT_EQ(faulty.calls(Call::read), 2 + 6);
    EXPECT_EQ(faulty.calls(Call::write), 2 + 6 * 9);
  }

  test::FakeDisk disk_;
  StringStream console_;
  std::unique_ptr<RecordSet> rs_ = std::make_unique<RecordSet>();
};

TEST_F(FaultSweep, InMemoryEveryFailureLeavesTheExistingTarget) {
  test::MemorySystem memory({"old.res", "new.res"});
  memory.put("old.res", V1Fixture::all_slots_filled().bytes());
  SweepSystem system{
      memory.files(),
      "old.res",
      "new.res",
      [&](const Bytes& content) { memory.put("new.res", content); },
      [&](const FaultPoint& point) {
        EXPECT_EQ(memory.content("new.res"), test::to_bytes("an earlier version-2 file"))
            << point.name;
      },
      [&] { return memory.content("new.res").value_or(Bytes{}); },
  };
  sweep(system, test::to_bytes("an earlier version-2 file"));
}

TEST_F(FaultSweep, InMemoryEveryFailureLeavesTheOldFileWhenBothNamesAreOne) {
  test::MemorySystem memory({"resume.res"});
  const Bytes v1 = V1Fixture::all_slots_filled().bytes();
  SweepSystem system{
      memory.files(),
      "resume.res",
      "resume.res",
      [&](const Bytes& content) { memory.put("resume.res", content); },
      [&](const FaultPoint& point) { EXPECT_EQ(memory.content("resume.res"), v1) << point.name; },
      [&] { return memory.content("resume.res").value_or(Bytes{}); },
  };
  sweep(system, v1);
}

struct FileState {
  Bytes bytes;
  ino_t inode;
  mode_t mode;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {test::read_file(path), st.st_ino, st.st_mode};
}

// The twin in front of the real files: the same file is there afterwards, and nothing beside it.
TEST_F(FaultSweep, OnThisSystemEveryFailureLeavesTheSameFileAndNoOther) {
  test::TempDir dir;
  static SystemFiles system_files;  // large on some systems: never on the stack
  for (const bool both_one : {false, true}) {
    const std::string old_path = dir / (both_one ? "resume.res" : "old.res");
    const std::string new_path = both_one ? old_path : dir / "new.res";
    const std::set<std::string> names = both_one ? std::set<std::string>{"resume.res"}
                                                 : std::set<std::string>{"old.res", "new.res"};
    if (!both_one) V1Fixture::all_slots_filled().write(old_path);
    FileState before;
    SweepSystem system{
        system_files,
        old_path,
        new_path,
        [&](const Bytes& content) {
          test::write_bytes(new_path, content);
          ASSERT_EQ(::chmod(new_path.c_str(), 0604), 0);
          before = state_of(new_path);
        },
        [&](const FaultPoint& point) {
          EXPECT_TRUE(state_of(new_path) == before) << point.name;
          std::set<std::string> left = dir.entries();
          if (point.call == Call::discard) {
            // What could not be removed is the temporary file beside the target, and only it.
            std::erase_if(left, [&](const std::string& name) {
              const bool temporary = !names.contains(name) && name.ends_with(".tmp");
              if (temporary) ::unlink((dir / name).c_str());
              return temporary;
            });
          }
          EXPECT_EQ(left, names) << point.name;
        },
        [&] { return test::read_file(new_path); },
    };
    sweep(system, both_one ? V1Fixture::all_slots_filled().bytes()
                           : test::to_bytes("an earlier version-2 file"));
    for (const std::string& name : names) ::unlink((dir / name).c_str());
  }
}

// The old file ends at every record boundary and inside every kind of record.
TEST_F(FaultSweep, EveryShortOldFileIsRefusedBeforeTheTargetIsTouched) {
  const V1Fixture full = V1Fixture::all_slots_filled();
  test::MemorySystem memory({"old.res", "new.res"});
  const Bytes earlier = test::to_bytes("an earlier version-2 file");
  memory.put("new.res", earlier);

  struct Cut {
    std::size_t at;
    std::string message;
  };
  std::vector<Cut> cuts = {{0, "Error reading header record."},
                           {54, "Error reading header record."},
                           {108, "Error reading header record."},
                           {109, "Error reading general record."},
                           {200, "Error reading general record."}};
  for (Section section : kFileOrder) {
    const std::string message =
        std::string("Error reading ") + kSection[static_cast<int>(section)] + " record.";
    for (int n = 0; n < 9; ++n) {
      const std::size_t start = full.record_offset(section, n);
      cuts.push_back({start, message});  // ends at the boundary before the record
      cuts.push_back({start + test::v1_record_size(section) / 2, message});
    }
  }

  for (const Cut& cut : cuts) {
    memory.put("old.res", V1Fixture(full).cut(cut.at).bytes());
    EXPECT_EQ(convert("old.res", "new.res", memory.files()), 1) << cut.at;
    EXPECT_EQ(console_.out, cut.message) << cut.at;
    EXPECT_EQ(memory.content("new.res"), earlier) << cut.at;
  }
}

}  // namespace
}  // namespace mivlo
