// qon_dataset: shows and converts dataset files.
//
//   qon_dataset info FILE
//   qon_dataset convert IN OUT --layout ascii-columns|ascii-rows|binary-columns|binary-rows [--scramble]
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "datafile_write.h"
#include "save_file.h"
#include "save_record.h"
#include "dataset_info.h"
#include "datafile_open.h"
#include "tool_options.h"

static const char usage[] =
    "usage: qon_dataset info FILE\n"
    "       qon_dataset convert IN OUT --layout ascii-columns|ascii-rows|binary-columns|binary-rows"
    " [--scramble]\n"
    "       qon_dataset --help\n";

static const char tool[] = "qon_dataset";

// The position in this list is the layout number: convert() passes it to the writer as
// options.layout and uses it to look the name up again for its message. The order must therefore
// match the writer's numbering.
static const char *const layout_names[] = {"ascii-columns", "ascii-rows", "binary-columns",
                                           "binary-rows", NULL};

// read_command_line() takes a value with any other id for a file name, so a new option needs a
// branch there as well.
enum { OPT_LAYOUT = 1, OPT_SCRAMBLE };

static const OptionSpec convert_specs[] = {
    {"--layout", OPT_LAYOUT, OPTION_CHOICE, 0, 0, layout_names},
    {"--scramble", OPT_SCRAMBLE, OPTION_FLAG, 0, 0, NULL},
};

// What follows the command word.
struct CommandLine {
  std::vector<std::string> files;
  // -1 means --layout was not given; 0 cannot, being the index of ascii-columns.
  int layout = -1;
  int scramble = 0;
};

static int read_command_line(const OptionSpec *specs, int count, int argc, char **argv,
                             CommandLine *line) {
  OptionTable table = {tool, specs, count};
  std::vector<OptionValue> values;
  // Reading starts at argv[2], past the program name and the command word. On any result but
  // OPTIONS_OK, `line` stays as it was and the caller gets the result unchanged.
  int r = ReadOptions(table, argc, argv, 2, &values, stderr);
  if (r != OPTIONS_OK) return r;
  for (const OptionValue &v : values) {
    if (v.id == OPT_LAYOUT) line->layout = (int)v.integer;
    else if (v.id == OPT_SCRAMBLE) line->scramble = 1;
    else line->files.push_back(v.text);
  }
  return OPTIONS_OK;
}

// Why the reader could not open path: the system's reason, or, for what
// it refuses without opening, what the path is, as qon_load says it.
static const char *open_failure(const char *path, int error) {
  // An error of 0 means the open was refused without a system error, so the path itself is
  // examined for the reason.
  if (error) return strerror(error);
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return strerror(EISDIR);
  return "not a regular file";
}

static DataFile *read_file(const char *path) {
  // Cleared so that a refusal that leaves errno alone is not reported with the reason of some
  // earlier call.
  errno = 0;
  FILE *in = DataFileOpen(path);
  if (!in) {
    fprintf(stderr, "qon_dataset: cannot open %s: %s\n", path, open_failure(path, errno));
    return NULL;
  }
  DataFile *file = NULL;
  size_t needed = 0;
  int r = DataFileRead(in, NULL, &file, &needed);
  fclose(in);
  // A result other than these two cases passes without a message as long as there is a file. The
  // caller owns what is returned and releases it with DataFileDestroy(); NULL means the failure
  // has already been reported.
  if (r == DATAFILE_READ_NO_MEMORY)
    fprintf(stderr, "qon_dataset: not enough memory to read %s: it needs %llu bytes\n", path,
            (unsigned long long)needed);
  else if (!file)
    fprintf(stderr, "qon_dataset: %s: no dataset header\n", path);
  return file;
}

static int info(const char *path) {
  DataFile *file = read_file(path);
  if (!file) return 1;
  fflush(stdout);
  PrintDataFileInfo(stdout, path, file);
  DataFileDestroy(file);
  return 0;
}

// The converted file replaces OUT whole, or OUT is left as it was.
static int convert(const char *in, const char *out, int layout, int scramble) {
  // IN is read and closed before anything is written to OUT.
  DataFile *file = read_file(in);
  if (!file) return 1;
  DataFileWriteOptions options = {};
  options.layout = layout;
  options.scrambled = scramble;
  int variable = 0, frame = 0;
  // Checked first, so that data the chosen layout cannot hold never reaches SaveFileWrite().
  // SAVE_INVALID then only fills r: the !writable branch below returns before r is looked at.
  bool writable = DataFileWriteCheck(file, &options, &variable, &frame) == DATAFILE_WRITE_OK;
  char why[SAVE_MESSAGE_SIZE] = "";
  int r = writable ? SaveFileWrite(out, file, &options, SAVE_FOLLOW_LINKS, why, sizeof why) : SAVE_INVALID;
  // Released before the results are examined, which gives every path below one release; the
  // messages use only `out`, `layout` and `why`.
  DataFileDestroy(file);
  if (!writable) {
    fprintf(stderr,
            "qon_dataset: cannot write %s as %s (names that are no labels, or samples that are no "
            "decimal numbers)\n",
            out, layout_names[layout]);
    return 1;
  }
  if (r != SAVE_OK) {
    fprintf(stderr, "qon_dataset: cannot write %s: %s\n", out, why);
    return 1;
  }
  return 0;
}

// Status 0 after the usage on standard output, 2 after a message.
static int usage_or_fault(int read) {
  // Anything but OPTIONS_HELP becomes the exit status of the program as it is.
  if (read != OPTIONS_HELP) return read;
  fputs(usage, stdout);
  return 0;
}

static int run_info(int argc, char **argv) {
  CommandLine line;
  // No option table: info accepts file names only.
  int r = read_command_line(NULL, 0, argc, argv, &line);
  if (r != OPTIONS_OK) return usage_or_fault(r);
  if (line.files.size() != 1) return ReportUsageError(stderr, tool, "info takes one FILE");
  return info(line.files[0].c_str());
}

static int run_convert(int argc, char **argv) {
  CommandLine line;
  int r = read_command_line(convert_specs, sizeof convert_specs / sizeof convert_specs[0], argc,
                            argv, &line);
  if (r != OPTIONS_OK) return usage_or_fault(r);
  // The file count is tested before the layout, so "convert a" is told about IN and OUT even
  // though --layout is missing too.
  if (line.files.size() != 2) return ReportUsageError(stderr, tool, "convert takes IN and OUT");
  if (line.layout < 0) return ReportUsageError(stderr, tool, "convert needs --layout");
  return convert(line.files[0].c_str(), line.files[1].c_str(), line.layout, line.scramble);
}

int main(int argc, char **argv) {
  // strcmp() must not be given NULL, so a missing command word is replaced by a string here and
  // dealt with by the argc test below.
  const char *command = argc > 1 ? argv[1] : "";
  if (strcmp(command, "info") == 0) return run_info(argc, argv);
  if (strcmp(command, "convert") == 0) return run_convert(argc, argv);
  if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) return usage_or_fault(OPTIONS_HELP);
  if (argc < 2) {
    // Running without a command is an error: the text that --help prints on standard output with
    // status 0 goes to standard error with status 2.
    fputs(usage, stderr);
    return 2;
  }
  return ReportUsageError(stderr, tool, std::string("unknown command '") + command + "'");
}
