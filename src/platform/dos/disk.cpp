#include "disk.h"

#include <cstring>

#include "dos.h"

namespace mivlo {

namespace {

// The BIOS moves a sector by DMA, which cannot cross a 64 KB physical boundary: the sector goes
// through whichever half of this buffer lies within one such block (a boundary falls into at
// most one half).
std::uint8_t g_bounce[2 * kSectorSize];

std::uint8_t* dma_safe_sector() {
  std::uint16_t segment;
  asm volatile("mov %%ds, %0" : "=r"(segment));
  const std::uint32_t physical =
      (static_cast<std::uint32_t>(segment) << 4) + dos::offset_of(g_bounce);
  const std::uint32_t left_in_block = 0x10000 - (physical & 0xFFFF);
  return left_in_block >= kSectorSize ? g_bounce : g_bounce + kSectorSize;
}

std::uint16_t int13(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
  std::uint32_t a = ax, b = bx, c = cx, d = dx;
  asm volatile("int $0x13" : "+a"(a), "+b"(b), "+c"(c), "+d"(d) : : "memory", "cc", "esi", "edi");
  return static_cast<std::uint16_t>(a);
}

}  // namespace

int DosDisk::current_drive() {
  return dos::int21({.ax = 0x1900}).ax & 0xFF;
}

std::uint16_t DosDisk::disk_service(std::uint8_t service, DiskRequest& request) {
  const std::uint16_t drive = request.drive & 0xFF;
  if (service == kServiceReset || service == kServiceStatus) {
    return int13(static_cast<std::uint16_t>(service << 8), 0, 0, drive);
  }
  // One sector at a time through the bounce buffer: all the drive test asks for.
  if (request.count != 1 || request.buffer == nullptr) return kStatusBadCommand << 8;
  std::uint8_t* sector = dma_safe_sector();
  if (service == kServiceWrite) std::memcpy(sector, request.buffer, kSectorSize);
  // Cylinder bits 8 and 9 go to the top two bits of the sector number.
  const std::uint16_t cx = static_cast<std::uint16_t>(
      (request.track & 0xFF) << 8 | (request.track >> 2 & 0xC0) | (request.sector & 0x3F));
  const std::uint16_t dx = static_cast<std::uint16_t>((request.head & 0xFF) << 8 | drive);
  const std::uint16_t result = int13(static_cast<std::uint16_t>(service << 8 | request.count),
                                     dos::offset_of(sector), cx, dx);
  if (service == kServiceRead && (result >> 8) == kStatusOk) {
    std::memcpy(request.buffer, sector, kSectorSize);
  }
  return result;
}

}  // namespace mivlo
