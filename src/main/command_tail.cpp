#include "main/command_tail.h"

namespace mivlo {

namespace {

bool is_tail_end(char c) {
  return c == '\0' || c == '\r';
}

bool is_separator(char c) {
  return c == ' ' || c == '\t';
}

// Appends to the argument texts, refusing any byte beyond `size`.
struct TextSink {
  char* data;
  std::size_t size;
  std::size_t used;

  bool put(char c, std::size_t times = 1) {
    if (times > size - used) return false;
    for (std::size_t i = 0; i < times; ++i) data[used++] = c;
    return true;
  }
};

}  // namespace

int split_command_tail(const char* tail, const char* program, char* storage,
                       std::size_t storage_size, const char** argv, int max_argv) {
  TextSink sink{storage, storage_size, 0};
  int count = 0;
  auto add_argument = [&](const char* text) {
    if (count < max_argv) argv[count] = text;
    ++count;
  };
  add_argument(program);

  const char* p = tail;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (is_tail_end(*p)) break;

    // An argument's text never outgrows the bytes it was written with (quotes vanish, backslash
    // runs before a quote shrink), and its NUL takes the place of the blank or tab that ends it,
    // or of the tail's end for the last one: the length of the tail + 1 is always enough.
    const std::size_t start = sink.used;
    bool quoted = false;
    while (!is_tail_end(*p) && (quoted || !is_separator(*p))) {
      if (*p == '"') {
        quoted = !quoted;
        ++p;
      } else if (*p == '\\') {
        std::size_t run = 0;
        while (p[run] == '\\') ++run;
        if (p[run] != '"') {
          // Path separators: kept as they stand.
          if (!sink.put('\\', run)) return -1;
          p += run;
        } else {
          if (!sink.put('\\', run / 2)) return -1;
          p += run;
          if (run % 2 == 1) {
            if (!sink.put('"')) return -1;
            ++p;
          }
          // With an even run the quote is left for the loop to treat as a delimiter.
        }
      } else {
        if (!sink.put(*p)) return -1;
        ++p;
      }
    }
    if (!sink.put('\0')) return -1;
    add_argument(storage + start);
  }
  return count;
}

}  // namespace mivlo
