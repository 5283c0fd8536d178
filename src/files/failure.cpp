/*
 * Turns a Failure into the text the user sees. Section read and write failures take their text
 * from the section table, other failures a fixed string, and the two drive failures a prefix
 * followed by the drive test's own message.
 */
#include "files/failure.h"

#include <cstring>

#include "records/sections.h"

namespace mivlo {

Failure read_failure(Section section) {
  return facts_of(section).read;
}

Failure write_failure(Section section) {
  return facts_of(section).write;
}

namespace {

const char* fixed_text(Failure failure) {
  // Section rows are checked first, so the switch only has to supply text for the failures that
  // are not per section.
  for (const SectionFacts& section : kSections) {
    if (failure == section.read) return section.read_message;
    if (failure == section.write) return section.write_message;
  }
  switch (failure) {
    case Failure::none:
    case Failure::old_drive:
    case Failure::new_drive:
      // These have no fixed text; format_failure builds the two drive messages itself.
      return "";
    case Failure::old_open:
      return "Old File: Invalid Filename and/or Pathname.";
    case Failure::read_header:
      return "Error reading header record.";
    case Failure::not_v1_file:
      return "Old File is not an ZLW 1.x file.";
    case Failure::read_general:
      return "Error reading general record.";
    case Failure::new_open:
      return "New File: Invalid Pathname.";
    case Failure::write_header:
      return "Error writing header record.";
    case Failure::write_general:
      return "Error writing general record.";
    case Failure::read_objective:
    case Failure::read_high_school:
    case Failure::read_college:
    case Failure::read_military:
    case Failure::read_employer:
    case Failure::read_reference:
    case Failure::write_objective:
    case Failure::write_high_school:
    case Failure::write_college:
    case Failure::write_military:
    case Failure::write_employer:
    case Failure::write_reference:
      break;  // the section's row gives its text
  }
  return "";
}

std::size_t append(char (&out)[kMessageCapacity], std::size_t at, const char* text) {
  // The drive text is bounded by its buffer, so every message fits.
  const std::size_t n = strnlen(text, kMessageCapacity - 1 - at);
  std::memcpy(out + at, text, n);
  out[at + n] = '\0';
  return at + n;
}

}  // namespace

std::size_t format_failure(const Outcome& outcome, char (&out)[kMessageCapacity]) {
  out[0] = '\0';
  const char* prefix = nullptr;
  if (outcome.failure == Failure::old_drive) prefix = "Old File: ";
  if (outcome.failure == Failure::new_drive) prefix = "New File ";  // no colon here
  if (prefix == nullptr) return append(out, 0, fixed_text(outcome.failure));
  // This is one byte longer than drive_message and zero-filled, so a message that fills
  // drive_message still ends in a NUL.
  char drive_text[kDriveMessageSize + 1] = {};
  std::memcpy(drive_text, outcome.drive_message, kDriveMessageSize);
  // The drive text is appended at the prefix's length: "New File " gives 9, so the result is 9
  // plus the message length.
  return append(out, append(out, 0, prefix), drive_text);
}

}  // namespace mivlo
