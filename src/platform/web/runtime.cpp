// What the compiler and the portable code refer to in a module built without a C++ runtime: the
// destructors and virtual functions of the seam's interfaces, and snprintf for mivlo-show's
// lines. The C library's snprintf would bring its whole stdio and the system calls under it;
// the other C functions (memcpy, strlen...) come from the WebAssembly C library and need none.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace {

// Writes into a buffer of `capacity` bytes, counting what would not fit.
struct Sink {
  char* out;
  std::size_t capacity;
  std::size_t n = 0;

  void put(char c) {
    if (n + 1 < capacity) out[n] = c;
    ++n;
  }
};

void put_decimal(Sink& sink, unsigned long long value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) sink.put(digits[--count]);
}

}  // namespace

static_assert(sizeof(std::size_t) == sizeof(unsigned long));

// The conversions mivlo-show's lines use: %s, and %d and %u with the length modifiers l, ll
// and z. Any other gives -1: the module's tests compare every line with mivlo-show's own.
extern "C" int vsnprintf(char* out, std::size_t capacity, const char* format, va_list args) {
  Sink sink{out, capacity};
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      sink.put(*f);
      continue;
    }
    int longs = 0;  // z counts as l: size_t is unsigned long here
    while (f[1] == 'l' || f[1] == 'z') ++longs, ++f;
    switch (*++f) {
      case 's':
        for (const char* s = va_arg(args, const char*); *s != '\0'; ++s) sink.put(*s);
        break;
      case 'd': {
        const long long v = longs >= 2   ? va_arg(args, long long)
                            : longs == 1 ? va_arg(args, long)
                                         : va_arg(args, int);
        if (v < 0) sink.put('-');
        put_decimal(sink, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v);
        break;
      }
      case 'u':
        put_decimal(sink, longs >= 2   ? va_arg(args, unsigned long long)
                          : longs == 1 ? va_arg(args, unsigned long)
                                       : va_arg(args, unsigned));
        break;
      default:
        return -1;
    }
  }
  if (capacity > 0) out[sink.n < capacity ? sink.n : capacity - 1] = '\0';
  return static_cast<int>(sink.n);
}

extern "C" int snprintf(char* out, std::size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, capacity, format, args);
  va_end(args);
  return n;
}

// Nothing below is ever called: no object is made by new, and no pure virtual function is ever
// reached; the references exist all the same.
extern "C" void __cxa_pure_virtual() {
  __builtin_trap();
}

void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
