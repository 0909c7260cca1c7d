#include "save_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile_write.h"
#include "save_record.h"

enum { SAVE_STREAM_BUFFER = 1 << 20 };

// The temporary file's name: in the folder of path, hidden, unique.
static char *temporary_name(const char *path) {
  const char *slash = strrchr(path, '/');
  size_t folder = slash ? (size_t)(slash - path + 1) : 0;
  size_t n = strlen(path) + 16;
  char *name = (char *)malloc(n);
  if (name) snprintf(name, n, "%.*s.%s.XXXXXX", (int)folder, path, path + folder);
  return name;
}

// A file made anew gets the mode any new file gets; one that replaces
// another keeps that one's mode.
static mode_t mode_for(const char *path) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

static int fail(char *why, size_t size, int error) {
  snprintf(why, size, "%s", strerror(error));
  errno = error;
  return SAVE_WRITE_FAILED;
}

static int write_stream(int fd, const DataFile *file, const DataFileWriteOptions *options) {
  FILE *stream = fdopen(fd, "wb");
  if (!stream) {
    int e = errno;
    close(fd);
    return e ? e : EIO;
  }
  setvbuf(stream, NULL, _IOFBF, SAVE_STREAM_BUFFER);
  errno = 0;
  int r = DataFileWrite(file, stream, options);
  int e = errno;
  if (r == 0 && fflush(stream) != 0) r = -1, e = errno;
  if (r == 0 && fsync(fileno(stream)) != 0) r = -1, e = errno;
  if (fclose(stream) != 0 && r == 0) r = -1, e = errno;
  return r == 0 ? 0 : (e ? e : EIO);
}

static int write_whole(const char *path, const DataFile *file, const DataFileWriteOptions *options, char *why,
                       size_t size);

// The file a chain of symbolic links ends in, or the path itself when it
// is none; a link that points nowhere gives the path it points to. None
// when memory ran out or the chain does not end.
static char *link_target(const char *path) {
  char *at = strdup(path);
  for (int depth = 0; at && depth < 40; depth++) {
    struct stat st;
    if (lstat(at, &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX];
    ssize_t n = readlink(at, target, sizeof target - 1);
    if (n < 0) return at;
    target[n] = '\0';
    // A relative target is relative to the link's folder.
    const char *slash = strrchr(at, '/');
    size_t folder = target[0] == '/' || !slash ? 0 : (size_t)(slash - at + 1);
    char *next = (char *)malloc(folder + (size_t)n + 1);
    if (next) {
      memcpy(next, at, folder);
      memcpy(next + folder, target, (size_t)n + 1);
    }
    free(at);
    at = next;
  }
  free(at);
  errno = ELOOP;
  return NULL;
}

// 0 when a file may be written at path: nothing is there, or a regular
// file (or, when links are not followed, a link); otherwise the error.
static int writable_node(const char *path, bool follow) {
  struct stat st;
  if ((follow ? stat(path, &st) : lstat(path, &st)) != 0) return 0;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : -1;
}

int SaveFileWrite(const char *path, const DataFile *file, const DataFileWriteOptions *options, int flags,
                  char *why, size_t size) {
  bool follow = (flags & SAVE_FOLLOW_LINKS) != 0;
  char *target = follow ? link_target(path) : strdup(path);
  if (!target) return fail(why, size, errno == ELOOP ? ELOOP : ENOMEM);
  int node = writable_node(target, follow);
  if (node != 0) {
    free(target);
    if (node > 0) return fail(why, size, node);
    // As qon_load says of such a path: no error number of the system's.
    snprintf(why, size, "not a regular file");
    errno = 0;
    return SAVE_WRITE_FAILED;
  }
  int r = write_whole(target, file, options, why, size);
  free(target);
  return r;
}

// Writes the file beside path under a temporary name, then gives it
// path's name.
static int write_whole(const char *path, const DataFile *file, const DataFileWriteOptions *options, char *why,
                       size_t size) {
  char *temporary = temporary_name(path);
  if (!temporary) return fail(why, size, ENOMEM);
  mode_t mode = mode_for(path);
  int fd = mkstemp(temporary);
  if (fd < 0) {
    int e = errno;
    free(temporary);
    return fail(why, size, e);
  }
  fchmod(fd, mode);
  int e = write_stream(fd, file, options);
  if (e == 0 && rename(temporary, path) != 0) e = errno;
  if (e != 0) unlink(temporary);
  free(temporary);
  if (e == ENOMEM) {
    fail(why, size, e);
    return SAVE_NO_MEMORY;
  }
  return e == 0 ? SAVE_OK : fail(why, size, e);
}
