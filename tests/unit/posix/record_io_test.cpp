// Whole-record reads from a pipe: a read that delivers part of a record, or that a signal
// interrupts, is continued; only the end of the data before the record is full fails it.
#include "files/record_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "files/reader.h"
#include "platform/posix/old_file.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;

std::atomic<int> g_handled{0};
void on_signal(int) {
  ++g_handled;
}

// True once thread `tid` sits in a read system call (number 0 on x86-64 and the first field
// of its syscall file), so that the bytes written next arrive in a read of their own.
bool blocked_in_read(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string number;
  in >> number;
  return number == std::to_string(SYS_read);
}

struct PipeRead {
  Failure failure;
  std::unique_ptr<RecordSet> rs;
  int interrupted_reads;
};

// Feeds `file` into a pipe `chunk` bytes at a time, each chunk only once the reader is blocked
// and, when `interrupt` is set, after a signal has broken its read off.
PipeRead read_through_pipe(const Bytes& file, std::size_t chunk, bool interrupt) {
  struct sigaction action = {};
  action.sa_handler = on_signal;  // no SA_RESTART: the blocked read fails with EINTR
  struct sigaction old;
  sigaction(SIGUSR1, &action, &old);

  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  PipeRead result{Failure::none, std::make_unique<RecordSet>(), 0};
  init_record_set(*result.rs);
  std::atomic<pid_t> reader_tid{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    reader_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    static Byte buffer[64 * 1024];
    PosixOldFile pipe;
    ASSERT_TRUE(pipe.adopt(fds[0]));
    FileSource source(pipe, buffer, sizeof buffer);
    result.failure = read_v1_records(source, *result.rs);
    done = true;
  });
  while (reader_tid == 0) std::this_thread::yield();

  for (std::size_t at = 0; at < file.size(); at += chunk) {
    while (!done && !blocked_in_read(reader_tid)) std::this_thread::yield();
    if (done) break;
    if (interrupt) {
      // The handler has run before any byte of this chunk exists: the read was broken off.
      const int handled = g_handled;
      ::pthread_kill(reader.native_handle(), SIGUSR1);
      while (g_handled == handled) std::this_thread::yield();
      ++result.interrupted_reads;
    }
    const std::size_t n = std::min(chunk, file.size() - at);
    EXPECT_EQ(::write(fds[1], file.data() + at, n), static_cast<ssize_t>(n));
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  sigaction(SIGUSR1, &old, nullptr);
  return result;
}

TEST(WholeRecordReads, PartialAndInterruptedReadsAreContinued) {
  test::V1Fixture f;
  f.record(Section::objective, 2, "OBJ").record(Section::college, 5, "COLLEGE");
  f.record(Section::reference, 9, "REF").record_byte(289, 0x5A);
  const Bytes file = f.bytes();

  for (bool interrupt : {false, true}) {
    const PipeRead r = read_through_pipe(file, 37, interrupt);  // 37: never a record's size
    ASSERT_EQ(r.failure, Failure::none) << "interrupt " << interrupt;
    EXPECT_EQ(std::memcmp(&r.rs->v1_header, file.data(), 109), 0);
    EXPECT_EQ(std::memcmp(&r.rs->college.slot[5],
                          file.data() + f.record_offset(Section::college, 0), 161),
              0);
    EXPECT_EQ(r.rs->reference.slot[9].byte_289, 0x5A);
    if (interrupt) {
      EXPECT_GT(r.interrupted_reads, 10);
    }
  }
}

TEST(WholeRecordReads, EndOfDataInsideARecordFailsThatRecord) {
  test::V1Fixture f;
  f.record(Section::employer, 1, "EMP");
  const Bytes file = test::V1Fixture(f).cut(f.record_offset(Section::employer, 0) + 300).bytes();
  EXPECT_EQ(read_through_pipe(file, 100, false).failure, Failure::read_employer);
}

}  // namespace
}  // namespace mivlo
