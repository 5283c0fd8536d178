// Every way a conversion can fail, and the one text the user sees for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drive/drive.h"
#include "records/record_set.h"

namespace mivlo {

enum class Failure : std::uint8_t {
  none,
  old_drive,  // "Old File: " and the drive test's text
  old_open,
  read_header,
  not_v1_file,
  read_general,
  read_objective,
  read_high_school,
  read_college,
  read_military,
  read_employer,
  read_reference,
  new_drive,  // "New File " and the drive test's text
  new_open,
  write_header,
  write_general,
  write_objective,
  write_high_school,
  write_college,
  write_military,
  write_employer,
  write_reference,
};

// What reading or writing a section's records fails with (its row in records/sections.h).
Failure read_failure(Section section);
Failure write_failure(Section section);

// What a step gives back: its failure, and the drive test's text where the drive failed.
struct Outcome {
  Failure failure = Failure::none;
  char drive_message[kDriveMessageSize] = {};
};

// Longest text: "Old File: " and a drive message of at most 31 characters.
inline constexpr std::size_t kMessageCapacity = 64;

// Writes the failure's text, NUL-terminated, and gives its length (0 for none).
std::size_t format_failure(const Outcome& outcome, char (&out)[kMessageCapacity]);

}  // namespace mivlo
