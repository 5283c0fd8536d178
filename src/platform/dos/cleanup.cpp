/*
 * Keeps the state that the start-up code's INT 23h and INT 24h handlers read, and installs them.
 * install_cleanup_handlers runs first, recording the DOS version the critical-error answer depends
 * on. hold_control_c and release_control_c bracket a stretch in which Ctrl-C only marks itself
 * pending. verify_on saves VERIFY in g_verify_restore, which restore_verify puts back once.
 */
#include "platform/dos/cleanup.h"

#include "platform/dos/critical_error.h"

extern "C" {
char g_cleanup_path[mivlo::dos::kPathSize];
volatile unsigned char g_cleanup_armed = 0;
volatile std::uint16_t g_cleanup_handle = 0;
volatile unsigned char g_verify_restore = 0;
volatile unsigned char g_control_c_held = 0;
volatile unsigned char g_control_c_pending = 0;
std::uint16_t g_dos_version = 0;
volatile std::uint8_t g_critical_errors = 0;
void on_control_c();
void on_critical_error();

std::uint8_t critical_error_answer(std::uint32_t flags) {
  // Only the low byte of `flags` reaches critical_answer.
  return static_cast<std::uint8_t>(
      mivlo::dos::critical_answer(g_dos_version, static_cast<std::uint8_t>(flags)));
}
}

namespace mivlo {

void install_cleanup_handlers() {
  const dos::Registers kernel = dos::int21({.ax = 0x3306});
  g_dos_version =
      static_cast<std::uint16_t>(dos::answering_version(dos::version(), kernel.ax, kernel.bx));
  dos::int21({.ax = 0x2523, .dx = dos::offset_of(reinterpret_cast<const void*>(on_control_c))});
  dos::int21(
      {.ax = 0x2524, .dx = dos::offset_of(reinterpret_cast<const void*>(on_critical_error))});
}

void hold_control_c() {
  g_control_c_held = 1;
}

void release_control_c() {
  g_control_c_held = 0;
  // The handler itself, now that it no longer waits: it cleans up and ends the program.
  if (g_control_c_pending) asm volatile("int $0x23" : : : "memory");
}

void verify_on() {
  // AL of 5400h is 0 or 1, so this stores 1 for off and 2 for on, keeping 0 for nothing saved.
  g_verify_restore = static_cast<unsigned char>((dos::int21({.ax = 0x5400}).ax & 1) + 1);
  dos::int21({.ax = 0x2E01});  // DL = 0, as DOS 2 wants it
}

void restore_verify() {
  if (g_verify_restore == 0) return;
  // For example, 2 gives AX 2E01h, turning VERIFY on again.
  dos::int21({.ax = static_cast<std::uint16_t>(0x2E00 | (g_verify_restore - 1))});
  g_verify_restore = 0;
}

}  // namespace mivlo
