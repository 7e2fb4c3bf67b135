/* Baseline for the archive benchmark: the plain one-thread way to unpack.
 *
 *   zlib_unpack_loop DATA INDEX FOLDER
 *
 * Reads the streams that zlib_pack_loop wrote to DATA one after another, as
 * INDEX lists them (name, size, stored size), inflates each one whole with
 * uncompress (or takes it as it is when both sizes are equal) and writes it to
 * FOLDER/name. FOLDER must exist.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include "loop_io.h"

int main(int argc, char** argv) {
  loop_program = "zlib_unpack_loop";
  if (argc != 4) {
    fprintf(stderr, "usage: zlib_unpack_loop DATA INDEX FOLDER\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  if (in < 0) die("cannot open", argv[1]);
  FILE* index = fopen(argv[2], "r");
  if (!index) die("cannot open", argv[2]);

  char line[4096];
  while (fgets(line, sizeof line, index)) {
    char* tab1 = strchr(line, '\t');
    char* tab2 = tab1 ? strchr(tab1 + 1, '\t') : NULL;
    if (!tab2) {
      fprintf(stderr, "zlib_unpack_loop: bad index line: %s", line);
      return 1;
    }
    *tab1 = '\0';
    size_t size = strtoull(tab1 + 1, NULL, 10);
    size_t stored_size = strtoull(tab2 + 1, NULL, 10);

    unsigned char* stored = malloc(stored_size ? stored_size : 1);
    if (!stored || read_all(in, stored, stored_size) != 0) die("cannot read", argv[1]);
    unsigned char* data = stored;
    if (stored_size != size) {
      data = malloc(size ? size : 1);
      if (!data) die("out of memory", line);
      uLongf length = (uLongf)size;
      int status = uncompress(data, &length, stored, (uLong)stored_size);
      if (status != Z_OK || length != size) {
        fprintf(stderr, "zlib_unpack_loop: %s does not inflate: %s\n", line, zError(status));
        return 1;
      }
    }

    char path[8192];
    snprintf(path, sizeof path, "%s/%s", argv[3], line);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) die("cannot create", path);
    if (write_all(fd, data, size) != 0 || close(fd) != 0) die("cannot write", path);
    if (data != stored) free(data);
    free(stored);
  }
  fclose(index);
  close(in);
  return 0;
}
