// Reading a tool's command line against its table of options.
#include <string.h>

#include "tool_options.h"

// Walks argv once from left to right and turns it into a list of checked values, stopping at the
// first fault or request for help. ReadOptions tells arguments from options; read_option splits
// one option and looks it up, and check_value parses its text by the kind in the table. Faults end
// in ReportUsageError, whose OPTIONS_BAD travels back up as the result. Values read before a fault
// stay in *values, so a caller must look at the result first.
int ReportUsageError(FILE *err, const char *tool, const std::string &message) {
  fprintf(err, "%s: %s\n%s --help lists the options.\n", tool, message.c_str(), tool);
  return OPTIONS_BAD;
}

int ReportBadValue(FILE *err, const char *tool, const char *option, const char *value,
                   const char *what) {
  std::string message = std::string(option) + ": '" + value + "' is not " + what;
  return ReportUsageError(err, tool, message);
}

// Only the whole name matches, case included, so "--po" does not find "--port". The result points
// into the table, which must outlive it.
static const OptionSpec *find_spec(const OptionTable &table, const std::string &name) {
  for (int i = 0; i < table.count; i++)
    if (name == table.specs[i].name) return &table.specs[i];
  return NULL;
}

static std::string choice_list(const char *const *choices) {
  std::string list;
  for (const char *const *c = choices; *c; c++) list += std::string(list.empty() ? "" : ", ") + *c;
  return list;
}

static int find_choice(const char *const *choices, const std::string &text) {
  for (int i = 0; choices[i]; i++)
    if (text == choices[i]) return i;
  return -1;
}

// Checks the value of one option and fills in what it reads as.
static int check_value(const OptionTable &table, const OptionSpec &spec, OptionValue *v,
                       FILE *err) {
  const char *text = v->text.c_str();
  switch (spec.kind) {
    case OPTION_INTEGER:
      if (ReadInteger(text, spec.min, spec.max, &v->integer)) return OPTIONS_OK;
      return ReportBadValue(err, table.tool, spec.name, text,
                            ("a whole number from " + std::to_string(spec.min) + " to " +
                             std::to_string(spec.max)).c_str());
    case OPTION_SECONDS:
      if (ReadSeconds(text, &v->seconds)) return OPTIONS_OK;
      return ReportBadValue(err, table.tool, spec.name, text, "a number of seconds, 0 or more");
    case OPTION_CHOICE: {
      int i = find_choice(spec.choices, v->text);
      // The index is stored even when it is -1; read_option appends a value only after OPTIONS_OK,
      // so a caller of ReadOptions never sees it.
      v->integer = i;
      if (i >= 0) return OPTIONS_OK;
      return ReportBadValue(err, table.tool, spec.name, text,
                            ("one of " + choice_list(spec.choices)).c_str());
    }
    default:
      return OPTIONS_OK;
  }
}

static OptionValue argument_value(const char *text) {
  OptionValue v = OptionValue();
  v.text = text;
  return v;
}

static bool begins_with_dashes(const char *arg) { return strncmp(arg, "--", 2) == 0; }

// One option at argv[*i], with its value if it takes one; *i is left at
// the last argument it used.
static int read_option(const OptionTable &table, int argc, char **argv, int *i,
                       std::vector<OptionValue> *values, FILE *err) {
  std::string arg = argv[*i];
  size_t equals = arg.find('=');
  // Only a name with two dashes is split at "=": "--port=5050" gives "--port" and "5050", while
  // "-p=1" is looked up whole.
  bool inline_value = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
  std::string name = inline_value ? arg.substr(0, equals) : arg;
  if (name == "--help" || name == "-h") return OPTIONS_HELP;
  const OptionSpec *spec = find_spec(table, name);
  if (!spec) return ReportUsageError(err, table.tool, "unknown option '" + name + "'");
  OptionValue v = OptionValue();
  v.id = spec->id;
  v.name = spec->name;
  if (spec->kind == OPTION_FLAG) {
    if (inline_value) return ReportUsageError(err, table.tool, name + " takes no value");
  } else if (inline_value) {
    // The value starts after the first "=" and may hold more of them; "--port=" leaves an empty
    // text, which ReadInteger refuses.
    v.text = arg.substr(equals + 1);
  } else if (*i + 1 < argc && !begins_with_dashes(argv[*i + 1])) {
    // Stepping *i moves the caller's loop past the value, so it is not read again as an option. A
    // single dash is let through: "--offset -1" gets "-1".
    v.text = argv[++*i];
  } else if (*i + 1 < argc) {
    // A value forgotten before the next option would take that option
    // for the value (--record --no-stdin); one that begins with -- is
    // written after "=".
    return ReportUsageError(err, table.tool,
                            name + " needs a value; '" + argv[*i + 1] + "' begins with -- (" +
                                name + "=VALUE takes a value that does)");
  } else {
    return ReportUsageError(err, table.tool, name + " needs a value");
  }
  int r = check_value(table, *spec, &v, err);
  if (r == OPTIONS_OK) values->push_back(v);
  return r;
}

int ReadOptions(const OptionTable &table, int argc, char **argv, int first,
                std::vector<OptionValue> *values, FILE *err) {
  bool options_end = false;
  for (int i = first; i < argc; i++) {
    const char *arg = argv[i];
    // Once options_end is set, even "--help" is an argument. An empty string counts as one too,
    // since its first character is the zero byte.
    if (options_end || arg[0] != '-' || strcmp(arg, "-") == 0) {
      values->push_back(argument_value(arg));
    } else if (strcmp(arg, "--") == 0) {
      options_end = true;
    } else {
      int r = read_option(table, argc, argv, &i, values, err);
      if (r != OPTIONS_OK) return r;
    }
  }
  return OPTIONS_OK;
}
