/*
 * Writes the text view of a file that read_file has read: a line naming the file and its version,
 * a note when the version-2 reading is uncertain, the header and general record field by field,
 * each section's records, the bytes left after the last whole record, and what the conversion
 * makes of a version-1 file. write_text sets that order. put_sections walks file.records in the
 * same per-section runs, in kFileOrder, that read_file built, and hands each record to put_record
 * and put_fields, which format it through the Layout of its version. Everything goes through Out,
 * and the trailing bytes come from a Rest that put_rest reads to its end.
 */
#include "show/cp437.h"
#include "show/layout.h"
#include "show/names.h"
#include "show/views.h"

namespace mivlo::show {

namespace {

// put_field_start prints offsets in 8 columns and pads a name to 20 columns, counting an item
// suffix as three, so values line up. A longer name pushes its value right rather than being cut.
constexpr int kOffsetWidth = 8;
constexpr int kNameWidth = 20;
// put_rest keeps only this many of the trailing bytes; when there are more it ends the line with "
// ...".
constexpr std::size_t kPreview = 16;  // bytes after the last record shown in hexadecimal

// A text between double quotes: its characters up to the first NUL, decoded, with `"` and `\`
// escaped and control bytes as \xHH. Blanks that pad a text to its width are left out; a flag
// keeps them, since there a blank is the value. A key is shown whole, NUL bytes and all: every
// one of its ten bytes decides whether the entry exists.
enum class Shape { text, flag, key };

// A key takes its whole width, so all ten bytes show even past a NUL. Other shapes stop at
// text_length, and a text then drops its trailing blanks: "AB  " shows as "AB" but as a flag stays
// "AB  ". put_value passes each field's size less one as the width.
void put_text(Out& out, const Byte* field, std::size_t width, Shape shape) {
  std::size_t n = shape == Shape::key ? width : text_length(field, width);
  if (shape == Shape::text) {
    while (n > 0 && field[n - 1] == kBlank) --n;
  }
  // Room for the longest a byte may take; a field is far shorter than the room.
  static_assert(6 * kEmployerSize + 2 < Out::kRoom);
  // Six characters per byte plus the two quotes are reserved up front, and the static_assert
  // checks that bound for kEmployerSize against Out::kRoom. put_quoted_char returns the position
  // after what it wrote, and advance() commits that much.
  char* at = out.room(6 * n + 2);
  *at++ = '"';
  for (std::size_t i = 0; i < n; ++i) at = put_quoted_char(at, kTextQuoted, field[i]);
  *at++ = '"';
  out.advance(at);
}

// Numeric kinds are read little-endian over the field's size: bytes 34 12 in an int16 print 4660.
// Raw bytes print as spaced hexadecimal, and the three text shapes differ only in Shape.
void put_value(Out& out, const Field& f, const Byte* at) {
  switch (f.kind) {
    case FieldKind::bytes:
      for (std::size_t i = 0; i < f.size; ++i) {
        if (i > 0) out.put(' ');
        out.hex(at[i], true);
      }
      return;
    case FieldKind::byte:
    case FieldKind::count:
    case FieldKind::slot:
    case FieldKind::int16:
    case FieldKind::int32:
      out.number(little_endian(at, f.size));
      return;
    case FieldKind::text:
      put_text(out, at, f.size - 1u, Shape::text);
      return;
    case FieldKind::flag:
      put_text(out, at, f.size - 1u, Shape::flag);
      return;
    case FieldKind::key:
      put_text(out, at, f.size - 1u, Shape::key);
      return;
  }
}

// With offset 40, name "school" and item 2, this writes 40 in eight columns, two blanks, then
// "school[2]" padded to 20 columns. An item of -1 adds no brackets.
void put_field_start(Out& out, std::size_t offset, const char* name, int item) {
  out.number(offset, kOffsetWidth);
  out.put("  ", 2);
  const std::size_t length = std::strlen(name);
  out.put(name, length);
  int used = static_cast<int>(length);
  if (item >= 0) {
    out.put('[');
    out.number(static_cast<std::uint64_t>(item));
    out.put(']');
    used += 3;
  }
  for (; used < kNameWidth; ++used) out.put(' ');
}

// Only text fields can be empty: a zero length, or nothing but blanks before the NUL. Flags and
// keys always print, even when blank.
bool is_empty_text(const Field& f, const Byte* at) {
  if (f.kind != FieldKind::text) return false;
  const std::size_t n = text_length(at, f.size - 1u);
  for (std::size_t i = 0; i < n; ++i) {
    if (at[i] != kBlank) return false;
  }
  return true;
}

// Every field of a record but its key and slot byte, which the record's own line shows, and
// its empty texts (only blanks before the NUL): one line each, and an array of flags on one
// line.
void put_fields(Out& out, const Layout& layout, const Byte* record) {
  for (std::size_t i = 0; i < layout.count; ++i) {
    const Field& f = layout.fields[i];
    if (f.kind == FieldKind::key || f.kind == FieldKind::slot) continue;
    // An array of flags prints on one line at the offset of its first item. Other arrays print one
    // line per item with its index.
    if (f.items > 1 && f.kind == FieldKind::flag) {
      put_field_start(out, f.offset, f.name, -1);
      for (int k = 0; k < f.items; ++k) {
        if (k > 0) out.put(' ');
        put_value(out, f, record + f.offset + k * f.size);
      }
      out.put('\n');
      continue;
    }
    for (int k = 0; k < f.items; ++k) {
      const std::size_t offset = f.offset + k * f.size;
      // Empty texts are skipped item by item, so an array's printed indices may have gaps.
      if (is_empty_text(f, record + offset)) continue;
      put_field_start(out, offset, f.name, f.items > 1 ? k : -1);
      put_value(out, f, record + offset);
      out.put('\n');
    }
  }
}

void put_block_title(Out& out, const char* title, std::size_t size, std::size_t offset) {
  out.put_chars(title);
  out.put(", ");
  out.number(size);
  out.put(" bytes at ");
  out.number(offset);
  out.put(":\n");
}

// Fate::none, set for version-2 records and for a file the conversion refuses, adds nothing. For
// no_slot, r.slot is 0, so the raw slot byte is read again at its version-1 offset. For replaced,
// r.by is the index of the last record in the section that names the same slot.
void put_fate(Out& out, const ShownRecord& r, const Byte* record) {
  switch (r.fate) {
    case Fate::none:
      return;
    case Fate::kept:
      out.put(": kept in slot ");
      out.number(r.slot);
      return;
    case Fate::no_slot:
      out.put(": dropped, slot byte ");
      out.number(record[slot_offset(r.section, 1)]);
      out.put(" names no slot");
      return;
    case Fate::blank_key:
      out.put(": dropped, its key is blank");
      return;
    case Fate::replaced:
      out.put(": dropped, record ");
      out.number(r.by);
      out.put(" names slot ");
      out.number(r.slot);
      out.put(" later");
      return;
  }
}

// Layout, slot offset and key offset all depend on file.version, since records of the two versions
// differ. The key and slot byte print on this line, which is why put_fields skips them.
void put_record(Out& out, const ShownFile& file, const ShownRecord& r) {
  const Layout& layout = record_layout(r.section, file.version);
  const Byte* record = file.bytes + r.offset;
  out.put("  ");
  out.put_chars(shown_section(r.section).title);
  out.put(" record ");
  out.number(r.index);
  out.put(" at ");
  out.number(r.offset);
  out.put(", slot byte ");
  out.number(record[slot_offset(r.section, file.version)]);
  out.put(", key ");
  put_text(out, record + key_offset(r.section, file.version), kKeyLength, Shape::key);
  put_fate(out, r, record);
  out.put('\n');
  put_fields(out, layout, record);
}

// i carries over from one section to the next because file.records holds each section's run in
// kFileOrder. The announced count comes from the header byte. It is added in brackets when fewer
// records are present or reading stopped here: a header announcing 3 records, with record 3 cut
// short, prints "2 records of … bytes (the header announces 3)".
void put_sections(Out& out, const ShownFile& file) {
  std::size_t i = 0;
  for (Section section : kFileOrder) {
    const int count = file.bytes[count_offset(section, file.version)];
    std::size_t end = i;
    while (end < file.record_count && file.records[end].section == section) ++end;
    const std::size_t present = end - i;
    const bool stopped_here = file.stop == Stop::record && file.stop_section == section;
    out.put_chars(shown_section(section).title);
    out.put(": ");
    if (present == 0) {
      out.put("no records");
    } else {
      out.number(present);
      out.put_chars(present == 1 ? " record of " : " records of ");
      out.number(record_layout(section, file.version).size);
      out.put(" bytes");
    }
    if (present != static_cast<std::size_t>(count) || stopped_here) {
      out.put(" (the header announces ");
      out.number(static_cast<std::uint64_t>(count));
      out.put(")");
    }
    out.put('\n');
    for (; i < end; ++i) put_record(out, file, file.records[i]);
    // Later sections are not even listed as "no records", since their bytes were never reached.
    if (stopped_here) return;  // no later section could be read
  }
}

// The bytes after the last whole record: how many, and the first of them.
bool put_rest(Out& out, const ShownFile& file, Rest& rest) {
  // Every piece is read, not just the first 16 bytes, so that rest.end() gives the true end of the
  // file. On a read failure nothing is written for the rest, and write_text returns false.
  Byte preview[kPreview];
  std::size_t shown = 0;
  std::size_t size = 0;
  for (const Byte* piece = rest.next(size); piece != nullptr; piece = rest.next(size)) {
    for (std::size_t i = 0; i < size && shown < kPreview; ++i) preview[shown++] = piece[i];
  }
  if (rest.failed()) return false;
  const std::uint64_t count = rest.end() - file.rest;
  if (count == 0) return true;
  // Only a whole version-1 file has trailing bytes the conversion skips. Every other leftover is a
  // record cut short or a version-2 leftover.
  const bool ignored = file.version == 1 && file.stop == Stop::none;
  out.put_chars(ignored ? "after the last record, ignored by the conversion: "
                        : "not a whole record: ");
  out.number(count);
  out.put_chars(count == 1 ? " byte at " : " bytes at ");
  out.number(file.rest);
  out.put(':');
  for (std::size_t i = 0; i < shown; ++i) {
    out.put(' ');
    out.hex(preview[i], true);
  }
  if (count > shown) out.put(" ...");
  out.put('\n');
  return true;
}

// Version 2 gets no conversion line. A non-empty message means mivlo refuses the file, so the
// counts are not shown. Otherwise it prints, for example, "keeps 5 records, drops 1" and the size
// follow_into_conversion added up.
void put_conversion(Out& out, const ShownFile& file) {
  if (file.version == 2) return;
  char message[kMessageCapacity];
  if (*conversion_message(file, message) != '\0') {
    out.put("conversion: mivlo refuses the file: ");
    out.put_chars(message);
    out.put('\n');
    return;
  }
  out.put("conversion: keeps ");
  out.number(static_cast<std::uint64_t>(file.kept));
  out.put_chars(file.kept == 1 ? " record, drops " : " records, drops ");
  out.number(static_cast<std::uint64_t>(file.dropped));
  out.put("; the version-2 file will have ");
  out.number(file.converted_size);
  out.put(" bytes\n");
}

}  // namespace

// The header fields print only when the header is whole, and the general record and sections only
// when the general record is whole. A file cut inside its header therefore shows just the name
// line, the leftover bytes and the conversion line. A false return comes after earlier lines have
// already gone to out.
bool write_text(Out& out, const ShownFile& file, const char* name, Rest& rest) {
  put_name(out, name);
  out.put_chars(file.version == 1 ? ": a version-1 résumé file\n" : ": a version-2 résumé file\n");
  if (file.uncertain) {
    out.put(
        "note: uncertain: the bytes after the general record can also be read as other records, "
        "as many as these or also using up every byte, so the records below may not be those "
        "the file holds\n");
  }
  if (file.header) {
    const Layout& layout = file.version == 1 ? v1_header_layout() : v2_header_layout();
    put_block_title(out, "header", layout.size, 0);
    put_fields(out, layout, file.bytes);
  }
  if (file.general) {
    const Layout& layout = file.version == 1 ? v1_general_layout() : v2_general_layout();
    const std::size_t at = file.version == 1 ? kV1HeaderSize : kV2HeaderSize;
    put_block_title(out, "general record", layout.size, at);
    put_fields(out, layout, file.bytes + at);
    put_sections(out, file);
  }
  if (!put_rest(out, file, rest)) return false;
  put_conversion(out, file);
  return true;
}

// Builds an Outcome carrying only the failure and lets format_failure write mivlo's own text into
// the buffer. Callers test its first character.
const char* conversion_message(const ShownFile& file, char (&buffer)[kMessageCapacity]) {
  Outcome outcome;
  outcome.failure = file.failure;
  format_failure(outcome, buffer);
  return buffer;
}

}  // namespace mivlo::show
