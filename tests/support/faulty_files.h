// A system's files with failures where a test says, for the failure paths of the reader and the
// writer: a twin in front of the real object, passing every call through unless told to fail
// it. What it fails is its own setting, so two twins never share one.
#pragma once

#include "files/file_service.h"

namespace mivlo::test {

class FaultyFiles final : public Files {
 public:
  // Every call of the seam that acts on a file. A failed open gives null, a failed read or
  // write -1, a failed call with a result false; a failed call without one (the old file's
  // close, sync_directory, release) is not passed on, as if it had no effect, and a failed
  // discard takes nothing back.
  enum class Call {
    open_old,
    read,
    close_old,
    open_target,
    has_room,
    write,
    sync,
    close,
    finish_content,
    put_in_place,
    discard,
    sync_directory,
    release,
  };
  static constexpr int kCalls = static_cast<int>(Call::release) + 1;

  explicit FaultyFiles(Files& real) : real_(real), old_(*this), target_(*this) { reset(); }

  // Fails the call of that kind numbered `at`, counted from 0 since the last reset().
  void fail(Call call, int at = 0) { fail_at_[static_cast<int>(call)] = at; }
  // How many calls of that kind were made since the last reset().
  int calls(Call call) const { return made_[static_cast<int>(call)]; }
  // Back to passing every call through, with no call counted.
  void reset();

  // Writes store at most half of a request of more than one byte, as a pipe or a signal might.
  bool halve = false;
  // The old file may not be read ahead, as a pipe may not: a read for each record, or section.
  bool no_read_ahead = false;
  // Called before the sync when set: lets a test act while the temporary file exists.
  void (*on_sync)() = nullptr;

  OldFile* open_old(const char* path) override;
  Target* open_target(const char* path, const FileIdentity& source, std::size_t size) override;

 private:
  // Counts the call; true when it is the one to fail.
  bool fails(Call call) {
    const int kind = static_cast<int>(call);
    return made_[kind]++ == fail_at_[kind];
  }

  class FaultyOld final : public OldFile {
   public:
    explicit FaultyOld(FaultyFiles& twin) : twin_(twin) {}
    OldFile* real = nullptr;
    std::ptrdiff_t read(void* data, std::size_t size) override;
    void close() override;
    bool read_ahead() const override { return !twin_.no_read_ahead && real->read_ahead(); }
    FileIdentity identity() const override { return real->identity(); }

   private:
    FaultyFiles& twin_;
  };

  class FaultyTarget final : public Target {
   public:
    explicit FaultyTarget(FaultyFiles& twin) : twin_(twin) {}
    Target* real = nullptr;
    std::ptrdiff_t write(const void* data, std::size_t size) override;
    bool is_temporary() const override { return real->is_temporary(); }
    bool has_room() override;
    bool reads_back() const override { return real->reads_back(); }
    OldFile* reopen() override { return real->reopen(); }
    bool needs_sync() override { return real->needs_sync(); }
    bool sync() override;
    bool close() override;
    bool finish_content() override;
    bool put_in_place() override;
    void discard() override;
    void sync_directory() override;
    void release() override;

   private:
    FaultyFiles& twin_;
  };

  Files& real_;
  int fail_at_[kCalls];  // -1: never
  int made_[kCalls];
  FaultyOld old_;
  FaultyTarget target_;
};

}  // namespace mivlo::test
