// A scripted stand-in for the disk services: records every call and answers each transfer
// (verify, read, write) with the next status byte of a script.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "drive/drive.h"

namespace mivlo::test {

struct DiskCall {
  std::uint8_t service;
  std::uint16_t drive;  // the whole field; the BIOS sees its low 8 bits
  std::uint16_t head;
  std::uint16_t track;
  std::uint16_t sector;
  std::uint16_t count;
  const std::uint8_t* buffer;
  std::array<std::uint8_t, kSectorSize> written;  // what the buffer held, for a write
};

class FakeDisk : public DiskServices {
 public:
  // Answered by current_drive().
  int current = 0;
  int current_drive_calls = 0;

  // Statuses for services 0x02, 0x03 and 0x04, in call order; 0 once it runs out.
  std::deque<std::uint8_t> script;
  // When not empty, service 0x01 answers from here instead of the last transfer status.
  std::deque<std::uint8_t> status_script;
  // The sector a successful read delivers, and where a successful write puts the buffer.
  std::array<std::uint8_t, kSectorSize> sector{};
  // Scribbles over the request on every service 0x01 call, as a careless BIOS wrapper might.
  bool clobber_on_status = false;

  std::vector<DiskCall> calls;

  int current_drive() override;
  std::uint16_t disk_service(std::uint8_t service, DiskRequest& request) override;

  // The services called, in order.
  std::vector<std::uint8_t> services() const;

 private:
  std::uint8_t last_ = 0;
};

}  // namespace mivlo::test
