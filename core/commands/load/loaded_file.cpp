#include "loaded_file.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "datafile_open.h"
#include "load_columns.h"
#include "logger.h"

void LoadedFileInit(LoadedFile *loaded) {
  memset(loaded, 0, sizeof *loaded);
  loaded->result = LOADED_NOT_READ;
  RepairLogInit(&loaded->repairs);
}

void LoadedFileRelease(LoadedFile *loaded) {
  const DataFileMatrixMemory *memory = loaded->matrix_memory;
  int threads = loaded->threads;
  DataFileValuesRelease(&loaded->matrix);
  DataFileDestroy(loaded->file);
  RepairLogRelease(&loaded->repairs);
  LoadedFileInit(loaded);
  loaded->matrix_memory = memory;
  loaded->threads = threads;
}

bool LoadedFileHasMatrix(const LoadedFile *loaded) {
  return loaded->result == LOADED_OK && loaded->matrix_memory != NULL;
}

// The matrix's columns: column k takes the samples of the variable that
// LoadColumnsMake gives for it, the others none.
static int matrix_columns(void *user, const DataFile *file, int *column_of) {
  LoadedFile *loaded = (LoadedFile *)user;
  for (int i = 0; i < file->var_count; i++) column_of[i] = -1;
  LoadColumns c;
  if (LoadColumnsMake((DataFile *)file, &c) != 0) {
    loaded->matrix_failed = 1;
    return 0;
  }
  for (int k = 0; k < c.count; k++) {
    int i = DataFileFindVariable(file, c.vars[k]->name);
    if (i >= 0 && file->vars[i] == c.vars[k]) column_of[i] = k;
  }
  int count = c.count;
  LoadColumnsRelease(&c);
  return count;
}

// A matrix of the record's frames and of one column per LoadColumns column;
// only memory running out in the column map can leave it otherwise.
static bool matrix_fits(LoadedFile *loaded) {
  if (!loaded->matrix_memory) return true;
  if (loaded->matrix_failed) return false;
  LoadColumns c;
  if (LoadColumnsMake(loaded->file, &c) != 0) return false;
  size_t frames = c.frames > 0 ? (size_t)c.frames : 0;
  bool fits = frames * (size_t)c.count == 0
                  ? loaded->matrix.values == NULL || loaded->matrix.rows * loaded->matrix.column_count == 0
                  : loaded->matrix.values && loaded->matrix.rows == frames &&
                        loaded->matrix.column_count == (size_t)c.count;
  LoadColumnsRelease(&c);
  return fits;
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
  DataFileReadOptions options = {};
  options.reporter = RepairLogReporter(&loaded->repairs);
  options.threads = loaded->threads;
  if (loaded->matrix_memory) {
    loaded->matrix.memory = *loaded->matrix_memory;
    loaded->matrix.columns = matrix_columns;
    loaded->matrix.columns_user = loaded;
    options.values = &loaded->matrix;
  }
  int r = DataFileRead(stream, &options, &loaded->file, &loaded->needed);
  fclose(stream);
  RepairLogFinish(&loaded->repairs);
  if (r == DATAFILE_READ_OK && !matrix_fits(loaded)) {
    // The column map's own tables are what could not be had.
    loaded->needed = (size_t)loaded->file->var_count * (sizeof(FileVariable *) + sizeof(int));
    DataFileValuesRelease(&loaded->matrix);
    DataFileDestroy(loaded->file);
    loaded->file = NULL;
    r = DATAFILE_READ_NO_MEMORY;
  }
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
