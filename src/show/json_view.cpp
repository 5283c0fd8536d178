/*
 * Writes one JSON document for a file that mivlo-show has parsed: the header and general blocks,
 * each section's records with their fields, the trailing bytes in hexadecimal, then a conversion
 * summary and a damage object. Every value goes through Out. Long runs are written in chunks that
 * fit Out::kRoom, so a field of any size streams out without a buffer of its own. write_json
 * decides from the file's flags and version which blocks appear; the helpers below it only format.
 */
#include "show/cp437.h"
#include "show/layout.h"
#include "show/views.h"

namespace mivlo::show {

namespace {

const char* kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::bytes:
      return "bytes";
    case FieldKind::byte:
      return "byte";
    case FieldKind::count:
      return "count";
    case FieldKind::int16:
      return "int16";
    case FieldKind::int32:
      return "int32";
    case FieldKind::text:
      return "text";
    case FieldKind::flag:
      return "flag";
    case FieldKind::key:
      return "key";
    case FieldKind::slot:
      break;
  }
  return "slot";
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Each byte becomes two hex digits, so at most kRoom / 2 bytes are taken per round; room reserves
// their space before advance commits it.
void put_raw(Out& out, const Byte* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t take = size < Out::kRoom / 2 ? size : Out::kRoom / 2;
    char* at = out.room(2 * take);
    for (std::size_t i = 0; i < take; ++i) {
      *at++ = kHexDigits[bytes[i] >> 4];
      *at++ = kHexDigits[bytes[i] & 0xF];
    }
    out.advance(at);
    bytes += take;
    size -= take;
  }
}

// A JSON string of the characters before the first NUL, decoded from the code page.
void put_string(Out& out, const Byte* chars, std::size_t n) {
  out.put('"');
  while (n > 0) {
    // \u00XX, the longest a byte becomes.
    const std::size_t take = n < Out::kRoom / 6 ? n : Out::kRoom / 6;
    char* at = out.room(6 * take);
    for (std::size_t i = 0; i < take; ++i) {
      // put_quoted_char always copies all 6 bytes of an entry, so each character needs its full 6
      // reserved bytes even when it adds only one.
      at = put_quoted_char(at, kJsonQuoted, chars[i]);
    }
    out.advance(at);
    chars += take;
    n -= take;
  }
  out.put('"');
}

void put_key(Out& out, const char* key) {
  out.put('"');
  out.put_chars(key);
  out.put("\": ", 3);
}

// {"name": ..., "offset": ..., "size": ..., "kind": ..., and the value}. A text is "text",
// the characters before its NUL (at most its width); where those, their NUL and nothing else
// are not the whole field, "raw" holds every byte of it as well.
void put_field(Out& out, const Field& f, int item, const Byte* record, const char* indent) {
  // item is -1 for a single field. For an array it picks the element: item 2 of the 66-byte
  // lines_250 starts at 250 + 2 × 66 = 382.
  const std::size_t offset = f.offset + (item < 0 ? 0 : item) * f.size;
  const Byte* at = record + offset;
  out.put_chars(indent);
  out.put("{\"name\": \"");
  out.put_chars(f.name);
  if (item >= 0) {
    out.put('[');
    out.number(static_cast<std::uint64_t>(item));
    out.put(']');
  }
  out.put("\", \"offset\": ");
  out.number(offset);
  out.put(", \"size\": ");
  out.number(f.size);
  out.put(", \"kind\": \"");
  out.put_chars(kind_name(f.kind));
  out.put("\", ");
  switch (f.kind) {
    case FieldKind::bytes:
      out.put("\"raw\": \"");
      put_raw(out, at, f.size);
      out.put('"');
      break;
    case FieldKind::byte:
    case FieldKind::count:
    case FieldKind::slot:
    case FieldKind::int16:
    case FieldKind::int32:
      out.put("\"number\": ");
      // byte, count, slot, int16 and int32 fields all come out as one number read by little_endian
      // from the field's f.size bytes.
      out.number(little_endian(at, f.size));
      break;
    case FieldKind::text:
    case FieldKind::flag:
    case FieldKind::key: {
      const std::size_t width = f.size - 1u;
      const std::size_t n = text_length(at, width);
      put_key(out, "text");
      put_string(out, at, n);
      // A flag holding "N" and its NUL has n = 1 = width and a zero last byte, so only "text" is
      // written; an empty flag has n = 0 and therefore gets "raw" too.
      if (n < width || at[width] != 0) {
        out.put(", \"raw\": \"");
        put_raw(out, at, f.size);
        out.put('"');
      }
      break;
    }
  }
  out.put('}');
}

// first makes commas go only between entries, and an array field gives one entry per item. The
// array is left open for the caller to close.
void put_fields(Out& out, const Layout& layout, const Byte* record, const char* indent) {
  out.put("\"fields\": [\n");
  bool first = true;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const Field& f = layout.fields[i];
    for (int k = 0; k < f.items; ++k) {
      if (!first) out.put(",\n");
      first = false;
      put_field(out, f, f.items > 1 ? k : -1, record, indent);
    }
  }
  out.put('\n');
}

void put_block(Out& out, const char* name, const Layout& layout, std::size_t offset,
               const Byte* bytes) {
  out.put("  \"");
  out.put_chars(name);
  out.put("\": {\"offset\": ");
  out.number(offset);
  out.put(", \"size\": ");
  out.number(layout.size);
  out.put(", ");
  put_fields(out, layout, bytes + offset, "    ");
  out.put("  ]},\n");
}

// none and kept both map to "kept"; put_conversion is only called for records whose fate is not
// none.
const char* fate_name(Fate fate) {
  switch (fate) {
    case Fate::none:
    case Fate::kept:
      break;
    case Fate::no_slot:
      return "no_slot";
    case Fate::blank_key:
      return "blank_key";
    case Fate::replaced:
      return "replaced";
  }
  return "kept";
}

// The record's fate in the conversion: "kept", or why it is dropped.
void put_conversion(Out& out, const ShownRecord& r) {
  out.put("\"conversion\": {\"fate\": \"");
  out.put_chars(fate_name(r.fate));
  out.put('"');
  // A record with no slot has no slot number to print.
  if (r.fate != Fate::no_slot) {
    out.put(", \"slot\": ");
    out.number(r.slot);
  }
  if (r.fate == Fate::replaced) {
    out.put(", \"by\": ");
    out.number(r.by);
  }
  out.put("}, ");
}

void put_sections(Out& out, const ShownFile& file) {
  out.put("  \"sections\": [");
  std::size_t i = 0;
  bool first_section = true;
  for (Section section : kFileOrder) {
    // Records are stored in file order, so each section's records are the next run of entries that
    // carry its section.
    std::size_t end = i;
    while (end < file.record_count && file.records[end].section == section) ++end;
    out.put_chars(first_section ? "\n    {\"name\": \"" : ",\n    {\"name\": \"");
    first_section = false;
    out.put_chars(shown_section(section).json_name);
    out.put("\", \"count\": ");
    // The count is the header's own byte, not the number of records listed below it.
    out.number(file.bytes[count_offset(section, file.version)]);
    out.put(", \"records\": [");
    const Layout& layout = record_layout(section, file.version);
    for (std::size_t first = i; i < end; ++i) {
      const ShownRecord& r = file.records[i];
      out.put_chars(i == first ? "\n      {\"index\": " : ",\n      {\"index\": ");
      out.number(r.index);
      out.put(", \"offset\": ");
      out.number(r.offset);
      out.put(", \"size\": ");
      out.number(layout.size);
      out.put(", ");
      if (r.fate != Fate::none) put_conversion(out, r);
      put_fields(out, layout, file.bytes + r.offset, "        ");
      out.put("      ]}");
    }
    // If the run held records, the last one written belongs to this section and the list closes on
    // a new line; an empty list closes right after its bracket as "[]}".
    out.put_chars(i > 0 && file.records[i - 1].section == section ? "\n    ]}" : "]}");
    // Sections after the one where a record was cut short are not listed at all.
    if (file.stop == Stop::record && file.stop_section == section) break;
  }
  out.put("\n  ],\n");
}

}  // namespace

bool write_json(Out& out, const ShownFile& file, Rest& rest) {
  out.put("{\n  \"schema\": 1,\n  \"version\": ");
  out.number(static_cast<std::uint64_t>(file.version));
  out.put(",\n");
  // Only version-2 output carries "uncertain".
  if (file.version == 2) {
    out.put("  \"uncertain\": ");
    out.put_chars(file.uncertain ? "true,\n" : "false,\n");
  }
  if (file.header) {
    put_block(out, "header", file.version == 1 ? v1_header_layout() : v2_header_layout(), 0,
              file.bytes);
  }
  // Sections are listed only when the general block is present.
  if (file.general) {
    put_block(out, "general", file.version == 1 ? v1_general_layout() : v2_general_layout(),
              file.version == 1 ? kV1HeaderSize : kV2HeaderSize, file.bytes);
    put_sections(out, file);
  }

  out.put("  \"rest\": {\"offset\": ");
  out.number(file.rest);
  out.put(", \"raw\": \"");
  std::size_t size = 0;
  for (const Byte* piece = rest.next(size); piece != nullptr; piece = rest.next(size)) {
    put_raw(out, piece, size);
  }
  // When reading the rest fails, this returns false and leaves the document open in the middle of
  // the raw string.
  if (rest.failed()) return false;
  out.put("\", \"size\": ");
  out.number(rest.end() - file.rest);
  out.put("},\n  \"file_size\": ");
  out.number(rest.end());
  out.put(",\n");

  // Version-2 files get no conversion object. A non-empty text from conversion_message takes the
  // place of the kept, dropped and size figures.
  if (file.version != 2) {
    char message[kMessageCapacity];
    out.put("  \"conversion\": {");
    if (*conversion_message(file, message) != '\0') {
      out.put("\"message\": ");
      put_string(out, reinterpret_cast<const Byte*>(message), std::strlen(message));
    } else {
      out.put("\"kept\": ");
      out.number(static_cast<std::uint64_t>(file.kept));
      out.put(", \"dropped\": ");
      out.number(static_cast<std::uint64_t>(file.dropped));
      out.put(", \"converted_size\": ");
      out.number(file.converted_size);
    }
    out.put("},\n");
  }

  out.put("  \"damage\": ");
  char line[256];
  const std::size_t n = describe_stop(file, rest.end(), line, sizeof line);
  // A zero length from describe_stop means there is no damage line, and damage is then written as
  // null.
  if (n == 0) {
    out.put("null\n}\n");
    return true;
  }
  out.put("{\"offset\": ");
  out.number(file.rest);
  out.put(", \"remain\": ");
  out.number(rest.end() - file.rest);
  out.put(", \"missing\": ");
  if (file.version == 1 && (file.stop == Stop::general || file.stop == Stop::record)) {
    out.number(file.missing);
  } else {
    out.put("null");
  }
  if (file.stop == Stop::record) {
    out.put(", \"section\": \"");
    out.put_chars(shown_section(file.stop_section).json_name);
    out.put("\", \"index\": ");
    out.number(static_cast<std::uint64_t>(file.stop_index));
  } else {
    out.put(", \"section\": null, \"index\": null");
  }
  out.put(", \"message\": ");
  put_string(out, reinterpret_cast<const Byte*>(line), n);
  out.put("}\n}\n");
  return true;
}

}  // namespace mivlo::show
