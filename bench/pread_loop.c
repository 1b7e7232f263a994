// The limit a comparison of two files is timed against: one thread reading
// both in order, 1 MiB at a time, and comparing. Exit 0 when the files are
// the same, 1 when not, 2 on trouble.
//
//   pread_loop [--sequential] [--probe] A B
//
// --sequential advises both files POSIX_FADV_SEQUENTIAL first; --probe asks
// first, as the check does where the page cache will not count pages for
// it, whether nine spots of each file are in memory (POSIX_FADV_RANDOM, a
// one-byte RWF_NOWAIT read at each spot, then POSIX_FADV_SEQUENTIAL). Both
// are there to measure what such advice costs.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kRead = 1 << 20 };

static void Probe(int fd, off_t size) {
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  for (int spot = 0; spot <= 8 && size > 0; ++spot) {
    char byte;
    struct iovec into = {&byte, 1};
    preadv2(fd, &into, 1, spot == 8 ? size - 1 : (size - 1) / 8 * spot, RWF_NOWAIT);
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int main(int argc, char** argv) {
  int sequential = 0, probe = 0, arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (strcmp(argv[arg], "--sequential") == 0) sequential = 1;
    else if (strcmp(argv[arg], "--probe") == 0) probe = 1;
    else return 2;
  }
  if (argc - arg != 2) {
    fprintf(stderr, "usage: pread_loop [--sequential] [--probe] A B\n");
    return 2;
  }
  const int a = open(argv[arg], O_RDONLY), b = open(argv[arg + 1], O_RDONLY);
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return 2;
  if (sa.st_size != sb.st_size) return 1;
  for (int fd = a; fd >= 0; fd = fd == a ? b : -1) {
    if (probe) Probe(fd, sa.st_size);
    if (sequential) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  char* x = aligned_alloc(4096, kRead);
  char* y = aligned_alloc(4096, kRead);
  for (off_t at = 0;;) {
    const ssize_t n = pread(a, x, kRead, at), m = pread(b, y, kRead, at);
    if (n < 0 || m < 0) return 2;
    if (n != m || memcmp(x, y, (size_t)n) != 0) return 1;
    if (n == 0) return 0;
    at += n;
  }
}
