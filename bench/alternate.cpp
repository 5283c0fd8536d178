// Times two commands run alternately, so that both see the same state of the machine, and
// prints the median wall time of each in microseconds: `alternate RUNS CMD1... -- CMD2...`.
// Their standard output goes to /dev/null, so that what they print is not taken for the times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double run_once(char** argv) {
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  static posix_spawn_file_actions_t quiet = [] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    return actions;
  }();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &quiet, nullptr, argv, environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int split = 2;
  while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
  if (argc < 5 || split >= argc - 1 || split == 2) {
    std::fprintf(stderr, "usage: alternate RUNS CMD1... -- CMD2...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  argv[split] = nullptr;
  char** first = argv + 2;
  char** second = argv + split + 1;
  for (int i = 0; i < 3; ++i) run_once(first), run_once(second);  // warm the caches
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(run_once(first));
    b.push_back(run_once(second));
  }
  std::printf("%.0f %.0f\n", median(a), median(b));
  return 0;
}
