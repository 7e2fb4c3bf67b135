/* Baseline for the archive benchmark: the plain one-thread way to pack a folder.
 *
 *   zlib_pack_loop FOLDER DATA INDEX
 *
 * Takes the folder's direct files in the archive's order (upper-cased names in
 * byte order, as under LC_ALL=C), and for each one reads it whole, compresses it
 * with compress2 at level 9 and appends the stream to DATA; a file whose stream
 * is exactly as long as the file is appended as it is, as the archive stores it.
 * INDEX gets one line per file: upper-cased name, size, stored size.
 */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "loop_io.h"

struct item {
  char* name;  /* as in the folder */
  char* upper; /* entry name */
};

static int by_upper(const void* a, const void* b) {
  const struct item* x = a;
  const struct item* y = b;
  int order = strcmp(x->upper, y->upper);
  return order != 0 ? order : strcmp(x->name, y->name);
}

int main(int argc, char** argv) {
  loop_program = "zlib_pack_loop";
  if (argc != 4) {
    fprintf(stderr, "usage: zlib_pack_loop FOLDER DATA INDEX\n");
    return 2;
  }
  const char* folder = argv[1];
  DIR* dir = opendir(folder);
  if (!dir) die("cannot open", folder);

  struct item* items = NULL;
  size_t count = 0, capacity = 0;
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (count == capacity) {
      capacity = capacity ? capacity * 2 : 256;
      items = realloc(items, capacity * sizeof *items);
      if (!items) die("out of memory", "");
    }
    items[count].name = strdup(e->d_name);
    items[count].upper = strdup(e->d_name);
    for (char* c = items[count].upper; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
    ++count;
  }
  closedir(dir);
  qsort(items, count, sizeof *items, by_upper);

  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) die("cannot create", argv[2]);
  FILE* index = fopen(argv[3], "w");
  if (!index) die("cannot create", argv[3]);

  for (size_t i = 0; i < count; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, items[i].name);
    int fd = open(path, O_RDONLY);
    if (fd < 0) die("cannot open", path);
    struct stat st;
    if (fstat(fd, &st) != 0) die("cannot stat", path);
    size_t size = (size_t)st.st_size;
    unsigned char* data = malloc(size ? size : 1);
    if (!data || read_all(fd, data, size) != 0) die("cannot read", path);
    close(fd);

    uLongf length = compressBound((uLong)size);
    unsigned char* packed = malloc(length);
    if (!packed) die("out of memory", path);
    int status = compress2(packed, &length, data, (uLong)size, 9);
    if (status != Z_OK) {
      fprintf(stderr, "zlib_pack_loop: compress2 failed on %s: %s\n", path, zError(status));
      return 1;
    }
    const unsigned char* stored = (size_t)length == size ? data : packed;
    size_t stored_size = (size_t)length;
    if (write_all(out, stored, stored_size) != 0) die("cannot write", argv[2]);
    fprintf(index, "%s\t%zu\t%zu\n", items[i].upper, size, stored_size);
    free(packed);
    free(data);
  }
  if (close(out) != 0) die("cannot write", argv[2]);
  if (fclose(index) != 0) die("cannot write", argv[3]);
  for (size_t i = 0; i < count; ++i) {
    free(items[i].name);
    free(items[i].upper);
  }
  free(items);
  return 0;
}
