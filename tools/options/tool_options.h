#pragma once
// The command line of the tools. Every value is checked whole before a tool
// uses it: a number with trailing junk or out of its range, a missing value
// or an unknown option is named on the error stream, with the value, and the
// tool ends with status 2. --help (or -h) asks for the usage.

#include <stdio.h>

#include <string>
#include <vector>

enum OptionKind {
  OPTION_FLAG,     // takes no value
  OPTION_TEXT,     // any text
  OPTION_INTEGER,  // a whole decimal number from min to max
  OPTION_SECONDS,  // a decimal number of seconds, 0 or more
  OPTION_CHOICE,   // one of the names of choices
};

struct OptionSpec {
  const char *name;  // with its dashes: "--port"
  int id;            // what the tool knows it by; never 0
  OptionKind kind;
  long long min, max;          // OPTION_INTEGER
  const char *const *choices;  // OPTION_CHOICE: the names, ended by NULL
};

struct OptionTable {
  const char *tool;  // names the tool in messages
  const OptionSpec *specs;
  int count;
};

// One option as given, or an argument that is no option (id 0).
struct OptionValue {
  int id;
  std::string name;     // the option as its table names it; empty for an argument
  std::string text;     // the value or the argument as given; empty for a flag
  long long integer;    // OPTION_INTEGER: the number; OPTION_CHOICE: its index
  double seconds;       // OPTION_SECONDS
};

enum { OPTIONS_OK = 0, OPTIONS_HELP = 1, OPTIONS_BAD = 2 };

// Reads argv[first] to argv[argc - 1] in order into *values. A value
// follows its option as the next argument or after "=" (--port=5050); a
// next argument that begins with "--" is no value but a missing one (a
// value that begins so is given after "="). An argument that starts with
// "-" is an option, except "-" itself and everything after "--". Returns
// OPTIONS_HELP at --help or -h, OPTIONS_BAD (2, the tool's exit status)
// after a message on err, else OPTIONS_OK.
int ReadOptions(const OptionTable &table, int argc, char **argv, int first,
                std::vector<OptionValue> *values, FILE *err);

// The checks of ReadOptions, for numbers inside other arguments. Each is 1
// when the whole text is such a number, with the number in *out, else 0.
int ReadInteger(const char *text, long long min, long long max, long long *out);
int ReadSeconds(const char *text, double *out);

// "TOOL: OPTION: 'VALUE' is not WHAT" and where the options are listed, on
// err; returns OPTIONS_BAD.
int ReportBadValue(FILE *err, const char *tool, const char *option, const char *value,
                   const char *what);
// Any other fault of a command line, worded by the caller; returns
// OPTIONS_BAD.
int ReportUsageError(FILE *err, const char *tool, const std::string &message);
