// Runs one program and reports how long it ran and how much memory it took at its peak:
//
//   measure PROGRAM [ARGS...]
//
// The program's own output passes through; then one line "wall_us peak_kib status" follows on
// stdout: microseconds from the start of the program to its end, its peak resident set in KiB,
// and its exit status (128 + signal when a signal ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {
long long nowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure PROGRAM [ARGS...]\n");
    return 64;
  }
  std::fflush(stdout);
  long long t0 = nowUs();
  pid_t pid = fork();
  if (pid < 0) return 71;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return 71;
  long long t1 = nowUs();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %ld %d\n", t1 - t0, use.ru_maxrss, code);
  return 0;
}
