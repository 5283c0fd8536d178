#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "files/temp_name.h"

namespace mivlo {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file a signal handler must remove, by its name in its directory; armed only
// while the file exists.
int g_cleanup_dir = -1;
char g_cleanup_name[kNameMax + 1];
volatile sig_atomic_t g_cleanup_armed = 0;

void on_fatal_signal(int sig) {
  if (g_cleanup_armed) ::unlinkat(g_cleanup_dir, g_cleanup_name, 0);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered once the handler returns, so the process ends by this signal
}

}  // namespace

SignalGuard::SignalGuard() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCleanupSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalGuard::~SignalGuard() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void arm_cleanup(int dir_fd, const char* name) {
  g_cleanup_dir = dir_fd;
  const std::size_t length = strnlen(name, kNameMax);
  std::memcpy(g_cleanup_name, name, length);
  g_cleanup_name[length] = '\0';
  g_cleanup_armed = 1;
}

void disarm_cleanup() {
  g_cleanup_armed = 0;
}

void install_cleanup_handlers() {
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigfillset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace mivlo
