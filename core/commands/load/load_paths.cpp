/*
 * Tells a pattern from a plain path, and turns a pattern into a table of owned copies of glob's
 * results. The caller gives the table back through LoadPathsRelease even when count is 0, since a
 * pattern that matches only folders still leaves an allocated table.
 */
#include "load_paths.h"

#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

bool LoadPathsIsPattern(const char *text) {
  if (!strpbrk(text, "*?[")) return false;
  struct stat st;
  // A file really called run[1].dat is found under that name, so it is not expanded.
  return stat(text, &st) != 0;
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

// GLOB_MARK ends the name of every folder with a slash.
static bool names_folder(const char *path) {
  size_t n = strlen(path);
  return n > 0 && path[n - 1] == '/';
}

int LoadPathsExpand(const char *pattern, LoadPaths *paths) {
  paths->paths = NULL;
  paths->count = 0;
  glob_t found;
  memset(&found, 0, sizeof found);
  int r = glob(pattern, GLOB_MARK | GLOB_NOSORT, NULL, &found);
  if (r == GLOB_NOSPACE) {
    globfree(&found);
    return -1;
  }
  if (r != 0 || found.gl_pathc == 0) {
    globfree(&found);
    return 0;
  }
  paths->paths = (char **)malloc(found.gl_pathc * sizeof(char *));
  if (!paths->paths) {
    globfree(&found);
    return -1;
  }
  for (size_t i = 0; i < found.gl_pathc; i++) {
    if (names_folder(found.gl_pathv[i])) continue;
    char *copy = strdup(found.gl_pathv[i]);
    if (!copy) {
      globfree(&found);
      // count covers just the copies made so far, so exactly those are freed.
      LoadPathsRelease(paths);
      return -1;
    }
    paths->paths[paths->count++] = copy;
  }
  globfree(&found);
  qsort(paths->paths, (size_t)paths->count, sizeof(char *), by_bytes);
  return 0;
}

void LoadPathsRelease(LoadPaths *paths) {
  for (int i = 0; i < paths->count; i++) free(paths->paths[i]);
  free(paths->paths);
  paths->paths = NULL;
  paths->count = 0;
}
