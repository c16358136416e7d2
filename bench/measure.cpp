// bench-measure: the peak memory of one command, for machines without GNU time.
//
//   bench-measure -o FILE COMMAND [ARG...]
//
// Runs COMMAND, waits for it and writes its maximum resident set size in KiB
// (getrusage(RUSAGE_CHILDREN): the largest of the command and its children) as
// one line to FILE, like "/usr/bin/time -f %M -o FILE". Exits with the command's
// status (128 + signal when a signal ended it; 127 when it cannot be started).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
    std::fprintf(stderr, "usage: bench-measure -o FILE COMMAND [ARG...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench-measure: fork");
    return 127;
  }
  if (pid == 0) {
    execvp(argv[3], argv + 3);
    std::perror("bench-measure: exec");
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::perror("bench-measure: output");
    return 2;
  }
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  std::fclose(out);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}
