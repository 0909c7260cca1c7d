#include "loaded_file.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "file_open.h"
#include "logger.h"

void LoadedFileInit(LoadedFile *loaded) {
  memset(loaded, 0, sizeof *loaded);
  loaded->result = LOADED_NOT_READ;
  RepairLogInit(&loaded->repairs);
}

void LoadedFileRelease(LoadedFile *loaded) {
  DataFileDestroy(loaded->file);
  RepairLogRelease(&loaded->repairs);
  LoadedFileInit(loaded);
}

// strerror_r comes in two forms; either gives the text here, and files are
// read on several threads at once.
[[maybe_unused]] static const char *error_text(int result, const char *buffer) {
  return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] static const char *error_text(const char *result, const char *) { return result; }

static void system_reason(LoadedFile *loaded, int error) {
  char buffer[LOADED_REASON_SIZE];
  buffer[0] = '\0';
  loaded->error = error;
  snprintf(loaded->reason, sizeof loaded->reason, "%s", error_text(strerror_r(error, buffer, sizeof buffer), buffer));
}

// The file, open for reading; none with the reason when there is none to
// read. Only regular files are read: a folder or a device is named so.
static FILE *open_file(LoadedFile *loaded, const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    system_reason(loaded, errno);
    return NULL;
  }
  if (S_ISDIR(st.st_mode)) {
    system_reason(loaded, EISDIR);
    return NULL;
  }
  if (!S_ISREG(st.st_mode)) {
    snprintf(loaded->reason, sizeof loaded->reason, "not a regular file");
    return NULL;
  }
  errno = 0;
  FILE *stream = DataFileOpen(path);
  if (!stream) {
    if (errno)
      system_reason(loaded, errno);
    else
      snprintf(loaded->reason, sizeof loaded->reason, "not a regular file");
  }
  return stream;
}

// The library's own reports (memory that could not be had, which the
// result then tells) go nowhere: reading a file prints nothing. Below its
// threshold the logger does not even format the header's trace lines.
static int drop_message(int, const char *, int) { return 0; }

static void quiet_logger(void) {
  MessageLogger *logger = logger_global();
  if (!logger) return;
  logger_add_handler(logger, LOG_WARNING, drop_message, 0);
  logger_set_threshold(logger, LOG_WARNING);
}

void LoadedFileRead(LoadedFile *loaded, const char *path) {
  static pthread_once_t quiet = PTHREAD_ONCE_INIT;
  pthread_once(&quiet, quiet_logger);
  LoadedFileRelease(loaded);
  FILE *stream = open_file(loaded, path);
  if (!stream) {
    loaded->result = LOADED_CANNOT_OPEN;
    return;
  }
  DataFileReadOptions options;
  options.reporter = RepairLogReporter(&loaded->repairs);
  int r = DataFileReadWith(stream, &options, &loaded->file, &loaded->needed);
  fclose(stream);
  RepairLogFinish(&loaded->repairs);
  if (r == DATAFILE_READ_OK) {
    loaded->result = LOADED_OK;
  } else if (r == DATAFILE_READ_NO_MEMORY) {
    loaded->result = LOADED_NO_MEMORY;
  } else {
    loaded->result = LOADED_REFUSED;
    snprintf(loaded->reason, sizeof loaded->reason, "%s",
             loaded->repairs.refusal[0] ? loaded->repairs.refusal : "the header cannot be read");
  }
}
