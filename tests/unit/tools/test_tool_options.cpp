// The command-line reading of the tools: numbers taken only when the whole
// text is one within range, every fault named with its option and value,
// and arguments kept in order.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tool_options.h"

namespace {

// Both ends of a range belong to it. With the full long long range, the text of nines has to be
// refused as an overflow and not clamped to LLONG_MAX, which is itself a valid value.
TEST(ToolOptionNumbers, IntegersAreWholeDecimalTextsWithinRange) {
  const struct {
    const char *text;
    long long min, max;
    bool taken;
    long long value;
  } cases[] = {
      {"0", 0, 65535, true, 0},          {"65535", 0, 65535, true, 65535},
      {"+5", 0, 65535, true, 5},         {"-2050", -2050, 10, true, -2050},
      {"007", 0, 65535, true, 7},        {"65536", 0, 65535, false, 0},
      {"-1", 0, 65535, false, 0},        {"-2051", -2050, 10, false, 0},
      {"abc", 0, 65535, false, 0},       {"12x", 0, 65535, false, 0},
      {"", 0, 65535, false, 0},          {" 5", 0, 65535, false, 0},
      {"5 ", 0, 65535, false, 0},        {"-", -10, 10, false, 0},
      {"+", 0, 10, false, 0},            {"0x10", 0, 65535, false, 0},
      {"1e3", 0, 65535, false, 0},       {"1.0", 0, 65535, false, 0},
      {"--5", -10, 10, false, 0},
      {"99999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},
      {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
  };
  for (const auto &c : cases) {
    // -42 is the value of no case, so finding it afterwards proves that a refused text leaves the
    // output untouched. For "65536" the result is 0 and n is still -42.
    long long n = -42;
    EXPECT_EQ(ReadInteger(c.text, c.min, c.max, &n) != 0, c.taken) << "'" << c.text << "'";
    EXPECT_EQ(n, c.taken ? c.value : -42) << "'" << c.text << "'";
  }
}

// The rule is about the text and not just the number: "-0" is refused although it equals 0, and so
// are "inf", "nan" and "0x10", which strtod would accept. "1e999" has a valid form but is too
// large for a finite double.
TEST(ToolOptionNumbers, SecondsAreFiniteDecimalTextsOfZeroOrMore) {
  const struct {
    const char *text;
    bool taken;
    double value;
  } cases[] = {
      {"0", true, 0},        {"1.5", true, 1.5},   {".5", true, 0.5},   {"5.", true, 5},
      {"1e3", true, 1000},   {"2E-3", true, 0.002}, {"+2", true, 2},    {"120", true, 120},
      {"-1", false, 0},      {"-0", false, 0},     {"inf", false, 0},   {"nan", false, 0},
      {"0x10", false, 0},    {"1e", false, 0},     {"1e+", false, 0},   {"", false, 0},
      {".", false, 0},       {" 1", false, 0},     {"1 ", false, 0},    {"1s", false, 0},
      {"1e999", false, 0},   {"1.2.3", false, 0},
  };
  for (const auto &c : cases) {
    double s = -42;
    EXPECT_EQ(ReadSeconds(c.text, &s) != 0, c.taken) << "'" << c.text << "'";
    EXPECT_EQ(s, c.taken ? c.value : -42) << "'" << c.text << "'";
  }
}

// The ids start at 1 because 0 is the id under which arguments that are no options are reported,
// as in "0 in" below.
enum { PORT = 1, TIMEOUT, NAME, FLAG, LAYOUT };

// The null ends the list. A choice is reported as its index here, so "three" reads as 2, and
// reordering the names changes the values expected below.
const char *const layouts[] = {"one", "two", "three", NULL};
// The two numbers are the range of an integer option. The other kinds leave them at 0 and are not
// bound by them: --timeout takes 2.5.
const OptionSpec specs[] = {
    {"--port", PORT, OPTION_INTEGER, 0, 65535, NULL},
    {"--timeout", TIMEOUT, OPTION_SECONDS, 0, 0, NULL},
    {"--name", NAME, OPTION_TEXT, 0, 0, NULL},
    {"--flag", FLAG, OPTION_FLAG, 0, 0, NULL},
    {"--layout", LAYOUT, OPTION_CHOICE, 0, 0, layouts},
};
// The count is computed from the array, so a new row is included without a change here. The name
// "tool" begins each fault message.
const OptionTable table = {"tool", specs, (int)(sizeof specs / sizeof specs[0])};

struct Outcome {
  int result;
  std::vector<std::string> values;  // "id text" per value
  std::string message;              // what went to the error stream
};

// Reads the arguments after a program name as the tool would.
Outcome Read(std::vector<std::string> args) {
  // The program name goes in before the pointers are taken, because an insertion can move the
  // strings. Reading then starts at index 1, past that name.
  args.insert(args.begin(), "tool");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  char *buffer = NULL;
  size_t size = 0;
  FILE *err = open_memstream(&buffer, &size);
  std::vector<OptionValue> values;
  Outcome o;
  o.result = ReadOptions(table, (int)argv.size(), argv.data(), 1, &values, err);
  // The buffer and size of open_memstream are up to date only after a flush or close, so the
  // message is copied after this. The buffer belongs to the caller, hence the free.
  fclose(err);
  o.message.assign(buffer, size);
  free(buffer);
  for (const OptionValue &v : values) {
    // Each value is shown from the field that its kind fills: port and choice index as integers,
    // seconds with the six decimals of std::to_string, so 2.5 becomes "2.500000". A flag has empty
    // text, which leaves "4 " with its space.
    std::string read = v.id == PORT || v.id == LAYOUT ? std::to_string(v.integer)
                       : v.id == TIMEOUT              ? std::to_string(v.seconds)
                                                      : v.text;
    o.values.push_back(std::to_string(v.id) + " " + read);
  }
  return o;
}

TEST(ToolOptions, ValuesAreReadInOrderWithWhatTheyReadAs) {
  // A repeated option is kept each time, in order, and not merged: "--layout three --layout=one"
  // gives 2 and then 0. A bare "--" gives no value itself but turns everything after it into plain
  // arguments, so "--port" and "-h" come back with id 0.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> values;
  } cases[] = {
      {{}, {}},
      {{"--port", "80"}, {"1 80"}},
      {{"--port=80"}, {"1 80"}},
      {{"--timeout", "2.5", "--flag"}, {"2 2.500000", "4 "}},
      {{"--layout", "three", "--layout=one"}, {"5 2", "5 0"}},
      {{"--name", "a=b"}, {"3 a=b"}},
      {{"--name=a=b"}, {"3 a=b"}},
      {{"--name", ""}, {"3 "}},
      // A value is taken whole, whatever it looks like; one that begins
      // with -- only after "=".
      {{"--name", "-h"}, {"3 -h"}},
      {{"--name", "-"}, {"3 -"}},
      {{"--name=--port"}, {"3 --port"}},
      {{"--name=--"}, {"3 --"}},
      // Arguments that are no options, in their place among the options.
      {{"in", "--port", "1", "out"}, {"0 in", "1 1", "0 out"}},
      {{"-", "--", "--port", "-h"}, {"0 -", "0 --port", "0 -h"}},
  };
  for (const auto &c : cases) {
    Outcome o = Read(c.args);
    // Names the case in a failure by its first argument; the case without arguments has none to
    // index.
    std::string shown = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.result, OPTIONS_OK) << shown;
    EXPECT_EQ(o.values, c.values) << shown;
    EXPECT_EQ(o.message, "") << shown;
  }
}

TEST(ToolOptions, FaultsNameTheOptionAndTheValue) {
  // Only two leading dashes make a following word unfit as a value. "-1" after --port is therefore
  // read as its value and refused for its range, while "--flag" after --name is reported as a
  // missing value.
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"--port", "abc"}, "tool: --port: 'abc' is not a whole number from 0 to 65535\n"},
      {{"--port", "70000"}, "tool: --port: '70000' is not a whole number from 0 to 65535\n"},
      {{"--port", "-1"}, "tool: --port: '-1' is not a whole number from 0 to 65535\n"},
      {{"--port", "80x"}, "tool: --port: '80x' is not a whole number from 0 to 65535\n"},
      {{"--port="}, "tool: --port: '' is not a whole number from 0 to 65535\n"},
      {{"--timeout", "-1"}, "tool: --timeout: '-1' is not a number of seconds, 0 or more\n"},
      {{"--layout", "four"}, "tool: --layout: 'four' is not one of one, two, three\n"},
      {{"--port"}, "tool: --port needs a value\n"},
      {{"--flag", "--name"}, "tool: --name needs a value\n"},
      // The next option is no value, nor is anything that begins like one.
      {{"--name", "--flag"},
       "tool: --name needs a value; '--flag' begins with -- (--name=VALUE takes a value that does)\n"},
      {{"--name", "--port", "80"},
       "tool: --name needs a value; '--port' begins with -- (--name=VALUE takes a value that does)\n"},
      {{"--port", "--"},
       "tool: --port needs a value; '--' begins with -- (--port=VALUE takes a value that does)\n"},
      {{"--name", "--help"},
       "tool: --name needs a value; '--help' begins with -- (--name=VALUE takes a value that does)\n"},
      {{"--flag=yes"}, "tool: --flag takes no value\n"},
      {{"--prot", "80"}, "tool: unknown option '--prot'\n"},
      {{"--prot=80"}, "tool: unknown option '--prot'\n"},
      {{"-p", "80"}, "tool: unknown option '-p'\n"},
      {{"--Port", "80"}, "tool: unknown option '--Port'\n"},
      // The first fault ends the reading, even before a --help.
      {{"--port", "x", "--help"}, "tool: --port: 'x' is not a whole number from 0 to 65535\n"},
  };
  for (const auto &c : cases) {
    Outcome o = Read(c.args);
    EXPECT_EQ(o.result, OPTIONS_BAD) << c.message;
    // The hint line follows every fault, so it is added here and the table holds just the part
    // that differs.
    EXPECT_EQ(o.message, std::string(c.message) + "tool --help lists the options.\n");
  }
}

TEST(ToolOptions, HelpIsAskedForAnywhereBeforeAFault) {
  // Reading stops at the help option, so what follows cannot turn into a fault: neither the
  // unknown "--prot" after "-h" nor the "--port" without a value after "--help".
  const std::vector<std::string> cases[] = {
      {"--help"}, {"-h"}, {"--port", "80", "--help"}, {"in", "-h", "--prot"}, {"--help", "--port"}};
  for (const auto &args : cases) {
    Outcome o = Read(args);
    EXPECT_EQ(o.result, OPTIONS_HELP) << args.back();
    EXPECT_EQ(o.message, "") << args.back();
  }
}

TEST(ToolOptions, OnlyTheArgumentsFromTheFirstAreRead) {
  // With a start index of 3, "info" and "--frob" are skipped. "--frob" is in no table row, so
  // reading it would give OPTIONS_BAD.
  std::string words[] = {"tool", "info", "--frob", "--port", "9"};
  // No null ends this array, so the reader has to stop by the count of 5.
  char *argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0]};
  std::vector<OptionValue> values;
  EXPECT_EQ(ReadOptions(table, 5, argv, 3, &values, stderr), OPTIONS_OK);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].integer, 9);
}

}  // namespace
