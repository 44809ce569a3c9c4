/* Runs one command and reports its exit, wall-clock time and peak memory.

   Usage: measure DIR NAME COMMAND [ARG ...]

   Runs COMMAND in DIR with both its output streams in DIR/NAME.out, and
   prints four lines: the exit status (or "signal N"), the wall-clock seconds
   from just before the command is started until it has ended, its peak
   resident memory in kilobytes, and its CPU seconds (user and system). Only the command is timed, not a shell around
   it (a shell, a `date` before and after and /usr/bin/time cost about 4 ms
   together, a tenth of tevo's time on the 200,000 lines). Small on purpose:
   a process started from a large one inherits its peak memory. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: measure DIR NAME COMMAND [ARG ...]\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    perror(argv[1]);
    return 2;
  }
  char out[4096];
  snprintf(out, sizeof out, "%s.out", argv[2]);
  const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    perror(out);
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  if (pid < 0) {
    perror("fork");
    return 2;
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (WIFEXITED(status))
    printf("%d\n", WEXITSTATUS(status));
  else
    printf("signal %d\n", WTERMSIG(status));
  printf("%.4f\n%ld\n", (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9,
         usage.ru_maxrss);
  printf("%.4f\n", (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  return 0;
}
