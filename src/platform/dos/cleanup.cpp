#include "platform/dos/cleanup.h"

extern "C" {
char g_cleanup_path[mivlo::dos::kPathSize];
volatile unsigned char g_cleanup_armed = 0;
void on_control_c();
void on_critical_error();
}

namespace mivlo {

void install_cleanup_handlers() {
  dos::int21({.ax = 0x2523, .dx = dos::offset_of(reinterpret_cast<const void*>(on_control_c))});
  dos::int21(
      {.ax = 0x2524, .dx = dos::offset_of(reinterpret_cast<const void*>(on_critical_error))});
}

}  // namespace mivlo
