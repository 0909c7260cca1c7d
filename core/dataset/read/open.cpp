#include "datafile_open.h"

#include <sys/stat.h>

#if defined(_WIN32)

FILE *DataFileOpen(const char *path) {
  struct _stat64 st;
  if (_stat64(path, &st) != 0 || !(st.st_mode & _S_IFREG)) return NULL;
  FILE *stream = fopen(path, "rb");
  if (!stream) return NULL;
  if (_fstat64(_fileno(stream), &st) != 0 || !(st.st_mode & _S_IFREG)) {
    fclose(stream);
    return NULL;
  }
  return stream;
}

#else

#include <fcntl.h>
#include <unistd.h>

// The path is looked at before it is opened, so that no device is opened at
// all; what was opened is looked at again, since the path may have changed
// in between. Opening without blocking returns at once even from a FIFO
// that has no writer; the descriptor then blocks again, as a regular file
// is read.
FILE *DataFileOpen(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return NULL;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return NULL;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    return NULL;
  }
  FILE *stream = fdopen(fd, "rb");
  if (!stream) close(fd);
  return stream;
}

#endif
