#pragma once
// The variables a data-log server logs: from the command line, each with a
// type and a generated signal, or from a dataset file whose frames are
// replayed at the file's sample interval.

#include <stdint.h>

#include <string>
#include <vector>

enum ServedType { SERVED_FLOAT = 0, SERVED_INT = 1, SERVED_DOUBLE = 2 };

enum SignalKind {
  SIGNAL_SINE,      // a sine of period 2 s, shifted by the variable's position
  SIGNAL_COUNT,     // the number of data replies sent on the connection, from 1
  SIGNAL_CONSTANT,  // always the same value
  SIGNAL_SAMPLES    // the frames of a dataset file variable
};

struct ServedVariable {
  std::string name;  // empty: the record carries no name
  int32_t type;      // a code other than 0, 1, 2 has no value in a data reply
  SignalKind signal;
  double constant;
  std::vector<float> samples;
  double dt;
};

// Parses "NAME:TYPE[:SIGNAL]" (TYPE float, int, double or a type code;
// SIGNAL sine, count or a number). False with a reason on a bad text.
bool parseVariable(const std::string &text, ServedVariable &out, std::string &reason);

// Appends the variables of a dataset file as float variables. False with a
// reason when the file cannot be read.
bool loadDatasetVariables(const char *path, std::vector<ServedVariable> &out, std::string &reason);

// The variable's value `seconds` after the server started, as the
// `replies`-th data reply of a connection.
double signalValue(const ServedVariable &v, int position, double seconds, uint64_t replies);

// Appends the value in the variable's wire form: 4 bytes for float and int,
// 8 for double, little-endian. Nothing for an unknown type code.
void appendValue(std::vector<unsigned char> &out, const ServedVariable &v, double value);
