#include "files/failure.h"

#include <cstring>

namespace mivlo {

namespace {

struct SectionFailures {
  Failure read;
  Failure write;
};

// Each section's two messages; the compiler checks that every section has its case.
SectionFailures failures_of(Section section) {
  switch (section) {
    case Section::objective:
      return {Failure::read_objective, Failure::write_objective};
    case Section::high_school:
      return {Failure::read_high_school, Failure::write_high_school};
    case Section::college:
      return {Failure::read_college, Failure::write_college};
    case Section::military:
      return {Failure::read_military, Failure::write_military};
    case Section::employer:
      return {Failure::read_employer, Failure::write_employer};
    case Section::reference:
      return {Failure::read_reference, Failure::write_reference};
  }
  return {Failure::read_header, Failure::write_header};  // no such section: never reached
}

}  // namespace

Failure read_failure(Section section) {
  return failures_of(section).read;
}

Failure write_failure(Section section) {
  return failures_of(section).write;
}

namespace {

const char* fixed_text(Failure failure) {
  switch (failure) {
    case Failure::none:
    case Failure::old_drive:
    case Failure::new_drive:
      return "";
    case Failure::old_open:
      return "Old File: Invalid Filename and/or Pathname.";
    case Failure::read_header:
      return "Error reading header record.";
    case Failure::not_v1_file:
      return "Old File is not an ZLW 1.x file.";
    case Failure::read_general:
      return "Error reading general record.";
    case Failure::read_objective:
      return "Error reading objective record.";
    case Failure::read_high_school:
      return "Error reading High School record.";
    case Failure::read_college:
      return "Error reading college record.";
    case Failure::read_military:
      return "Error reading military record.";
    case Failure::read_employer:
      return "Error reading employer record.";
    case Failure::read_reference:
      return "Error reading reference record.";
    case Failure::new_open:
      return "New File: Invalid Pathname.";
    case Failure::write_header:
      return "Error writing header record.";
    case Failure::write_general:
      return "Error writing general record.";
    case Failure::write_objective:
      return "Error writing objective record.";
    case Failure::write_high_school:
      return "Error writing High School record.";
    case Failure::write_college:
      return "Error writing college record.";
    case Failure::write_military:
      return "Error writing military record.";
    case Failure::write_employer:
      return "Error writing employer record.";
    case Failure::write_reference:
      return "Error writing reference record.";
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
  char drive_text[kDriveMessageSize + 1] = {};
  std::memcpy(drive_text, outcome.drive_message, kDriveMessageSize);
  return append(out, append(out, 0, prefix), drive_text);
}

}  // namespace mivlo
