#include "save_file.h"

#include <errno.h>
#include <fcntl.h>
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

int SaveFileWrite(const char *path, const DataFile *file, const DataFileWriteOptions *options, char *why,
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
