// qon_dataset: shows and converts dataset files.
//
//   qon_dataset info FILE
//   qon_dataset convert IN OUT --layout ascii-columns|ascii-rows|binary-columns|binary-rows [--scramble]
#include <stdio.h>
#include <string.h>

#include "datafile.h"
#include "datafile_write.h"
#include "dataset_info.h"

static const char usage[] =
    "usage: qon_dataset info FILE\n"
    "       qon_dataset convert IN OUT --layout ascii-columns|ascii-rows|binary-columns|binary-rows"
    " [--scramble]\n";

static DataFile *read_file(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) {
    fprintf(stderr, "qon_dataset: cannot open %s\n", path);
    return NULL;
  }
  DataFile *file = NULL;
  size_t needed = 0;
  int r = DataFileReadResult(in, &file, &needed);
  fclose(in);
  if (r == DATAFILE_READ_NO_MEMORY)
    fprintf(stderr, "qon_dataset: not enough memory to read %s: it needs %llu bytes\n", path,
            (unsigned long long)needed);
  else if (!file)
    fprintf(stderr, "qon_dataset: %s: no dataset header\n", path);
  return file;
}

static int layout_code(const char *name) {
  static const char *const names[] = {"ascii-columns", "ascii-rows", "binary-columns", "binary-rows"};
  for (int i = 0; i < 4; i++) {
    if (strcmp(name, names[i]) == 0) return i;
  }
  return -1;
}

static int info(const char *path) {
  DataFile *file = read_file(path);
  if (!file) return 1;
  fflush(stdout);
  PrintDataFileInfo(stdout, path, file);
  DataFileDestroy(file);
  return 0;
}

static int convert(int argc, char **argv) {
  const char *in = argv[0], *out = argv[1];
  int layout = -1, scramble = 0;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
      layout = layout_code(argv[++i]);
      if (layout < 0) {
        fprintf(stderr, "qon_dataset: unknown layout %s\n", argv[i]);
        return 2;
      }
    } else if (strcmp(argv[i], "--scramble") == 0) {
      scramble = 1;
    } else {
      fputs(usage, stderr);
      return 2;
    }
  }
  if (layout < 0) {
    fputs(usage, stderr);
    return 2;
  }
  DataFile *file = read_file(in);
  if (!file) return 1;
  FILE *stream = fopen(out, "wb");
  if (!stream) {
    fprintf(stderr, "qon_dataset: cannot create %s\n", out);
    DataFileDestroy(file);
    return 1;
  }
  int r = DataFileWrite(file, stream, layout, scramble);
  if (fclose(stream) != 0) r = -1;
  DataFileDestroy(file);
  if (r != 0) {
    fprintf(stderr,
            "qon_dataset: cannot write %s as %s (names that are no labels, or samples that are no "
            "decimal numbers, or a write error)\n",
            out, argv[3]);
    remove(out);
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "info") == 0) return info(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "convert") == 0) return convert(argc - 2, argv + 2);
  fputs(usage, stderr);
  return 2;
}
