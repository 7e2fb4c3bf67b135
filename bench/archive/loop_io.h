/* Plain, unbuffered reads and writes shared by the one-thread zlib baselines. */
#ifndef ARVENOR_BENCH_LOOP_IO_H
#define ARVENOR_BENCH_LOOP_IO_H

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The program's name in its messages; each baseline sets it first thing. */
static const char* loop_program = "loop";

static void die(const char* what, const char* path) {
  fprintf(stderr, "%s: %s %s: %s\n", loop_program, what, path, strerror(errno));
  exit(1);
}

static int read_all(int fd, unsigned char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, buf + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    done += (size_t)got;
  }
  return 0;
}

static int write_all(int fd, const unsigned char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t put = write(fd, buf + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += (size_t)put;
  }
  return 0;
}

#endif
