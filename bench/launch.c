/* Runs one command and reports what it cost, measured for that child
 * alone: wall time, user and system CPU time and peak resident set size.
 *
 *   launch OUTFILE COMMAND [ARGUMENT...]
 *
 * The child's standard output goes to OUTFILE (created or emptied), its
 * standard input is /dev/null. One line goes to standard output:
 *   exit=N wall_us=N user_us=N sys_us=N maxrss_kb=N
 * The launcher itself exits 0 when it could run the child, 127 otherwise. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static long long tv_us(struct timeval t) {
  return (long long)t.tv_sec * 1000000LL + t.tv_usec;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: launch OUTFILE COMMAND [ARGUMENT...]\n");
    return 127;
  }
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) {
    perror("launch");
    return 127;
  }
  long long start = now_us();
  pid_t child = fork();
  if (child < 0) {
    perror("launch: fork");
    return 127;
  }
  if (child == 0) {
    dup2(in, 0);
    dup2(out, 1);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    perror("launch: wait4");
    return 127;
  }
  long long wall = now_us() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("exit=%d wall_us=%lld user_us=%lld sys_us=%lld maxrss_kb=%ld\n", code,
         wall, tv_us(usage.ru_utime), tv_us(usage.ru_stime), usage.ru_maxrss);
  return 0;
}
