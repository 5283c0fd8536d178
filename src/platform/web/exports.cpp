// What the page calls: the conversion and mivlo-show's JSON view, on the file the page hands
// in as bytes. The module has no files, clock or console: the old file is a byte array in its
// memory, the new file a byte array the page copies out, and the JSON goes to the page through
// the one function the module imports.
#include <cstddef>

#include "files/failure.h"
#include "files/memory_files.h"
#include "main/run.h"
#include "records/format.h"
#include "show/show.h"

#define MIVLO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// Gives the page `size` bytes of mivlo-show's output: stream 1 is its standard output, 2 its
// standard error.
extern "C" __attribute__((import_module("env"), import_name("mivlo_text"))) void mivlo_text(
    int stream, const char* text, std::size_t size);

// Where the linker ends the module's own data and stack: the chosen file goes above it.
extern "C" unsigned char __heap_base;

namespace mivlo {

namespace {

constexpr std::size_t kPage = 65536;
// Both tools know the file by this name; mivlo-show puts it in its messages on standard error.
constexpr char kName[] = "file";

Byte* const g_input = &__heap_base;
Byte g_output[kV2MaxSize];
std::size_t g_output_size = 0;
char g_message[kMessageCapacity];

class PageStream final : public Stream {
 public:
  explicit PageStream(int stream) : stream_(stream) {}
  bool write(const char* text, std::size_t size) override {
    mivlo_text(stream_, text, size);
    return true;
  }

 private:
  int stream_;
};

}  // namespace

}  // namespace mivlo

using namespace mivlo;

// Room for the chosen file of `size` bytes; null when memory cannot grow that far. What was
// there before is not kept.
MIVLO_EXPORT(mivlo_input) Byte* mivlo_input(std::size_t size) {
  const std::size_t start = reinterpret_cast<std::size_t>(g_input);
  if (size > ~std::size_t{0} - start) return nullptr;
  const std::size_t end = start + size;
  const std::size_t have = __builtin_wasm_memory_size(0) * kPage;
  if (end > have) {
    const std::size_t more = (end - have + kPage - 1) / kPage;
    if (__builtin_wasm_memory_grow(0, more) < 0) return nullptr;
  }
  return g_input;
}

// Converts the `size` bytes of the chosen file as mivlo does: 0 and the version-2 file in
// mivlo_output(), or the failure's number and mivlo's message in mivlo_message().
MIVLO_EXPORT(mivlo_convert) int mivlo_convert(std::size_t size) {
  MemoryFile old{.name = kName, .bytes = g_input, .capacity = size, .size = size, .exists = true};
  MemoryFile target{
      .name = "new", .bytes = g_output, .capacity = sizeof g_output, .size = 0, .exists = false};
  MemoryOldFile old_file;
  old_file.open(old, 1);
  MemoryTarget new_file;
  new_file.open(target);
  Outcome outcome;
  outcome.failure = convert_opened(old_file, new_file, g_record_set);
  format_failure(outcome, g_message);
  g_output_size = target.exists ? target.size : 0;
  return static_cast<int>(outcome.failure);
}

MIVLO_EXPORT(mivlo_output) const Byte* mivlo_output() {
  return g_output;
}

MIVLO_EXPORT(mivlo_output_size) std::size_t mivlo_output_size() {
  return g_output_size;
}

// NUL-terminated; empty after a conversion that succeeded.
MIVLO_EXPORT(mivlo_message) const char* mivlo_message() {
  return g_message;
}

// Runs `mivlo-show --json` on the `size` bytes of the chosen file: its output goes to
// mivlo_text(), and its exit status is returned.
MIVLO_EXPORT(mivlo_show_json) int mivlo_show_json(std::size_t size) {
  MemoryFile file{.name = kName, .bytes = g_input, .capacity = size, .size = size, .exists = true};
  MemoryFiles files(&file, 1);
  PageStream out(1);
  PageStream err(2);
  show::ShowSystem system{out, err, files};
  const char* const argv[] = {"mivlo-show", "--json", "--", kName};
  return show::run_show(4, argv, system);
}
