/*
 * Builds ServedVariable records from command line text or a dataset file, computes the value of
 * each at a given moment, and encodes that value as bytes. parseVariable and loadDatasetVariables
 * fix the signal kind and type once; signalValue and appendValue later switch on them. Values
 * travel between those two as double, and only appendValue narrows them to the variable's type. No
 * state is kept here between calls.
 */
#include "served_variables.h"

#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"

// Any decimal number that fits 32 bits is accepted as a code, so "1" means the same as "int" and
// "7" is kept although appendValue writes nothing for it. The test for empty text is needed
// because strtol stops at once there, which looks like a complete parse.
static bool parseType(const std::string &text, int32_t &type) {
  if (text == "float") type = SERVED_FLOAT;
  else if (text == "int") type = SERVED_INT;
  else if (text == "double") type = SERVED_DOUBLE;
  else {
    char *end = NULL;
    errno = 0;
    long code = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno == ERANGE || code < INT32_MIN || code > INT32_MAX) return false;
    type = (int32_t)code;
  }
  return true;
}

// A number must use up the whole text: "2.5" becomes a constant, "2.5x" is refused.
static bool parseSignal(const std::string &text, ServedVariable &v) {
  if (text.empty() || text == "sine") v.signal = SIGNAL_SINE;
  else if (text == "count") v.signal = SIGNAL_COUNT;
  else {
    char *end = NULL;
    v.constant = strtod(text.c_str(), &end);
    if (*end) return false;
    v.signal = SIGNAL_CONSTANT;
  }
  return true;
}

// Splits at the first two colons only, so a name cannot contain one and a third stays in the
// signal text, where it fails: "a:float:3:4" gives the signal "3:4". For ":int" the name is empty
// and the signal is sine. On failure out may be partly filled.
bool parseVariable(const std::string &text, ServedVariable &out, std::string &reason) {
  size_t first = text.find(':');
  if (first == std::string::npos) {
    reason = "a variable is NAME:TYPE[:SIGNAL]: " + text;
    return false;
  }
  size_t second = text.find(':', first + 1);
  out = ServedVariable();
  out.name = text.substr(0, first);
  out.constant = 0;
  out.dt = 0;
  std::string type = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  std::string signal = second == std::string::npos ? "" : text.substr(second + 1);
  if (!parseType(type, out.type)) {
    reason = "unknown type '" + type + "' in " + text;
    return false;
  }
  if (!parseSignal(signal, out)) {
    reason = "unknown signal '" + signal + "' in " + text;
    return false;
  }
  return true;
}

// Success is judged by whether DataFileRead produced a file. Nothing is appended to out on
// failure.
bool loadDatasetVariables(const char *path, std::vector<ServedVariable> &out, std::string &reason) {
  FILE *stream = fopen(path, "rb");
  if (!stream) {
    reason = std::string("cannot open ") + path;
    return false;
  }
  DataFile *file = NULL;
  DataFileRead(stream, NULL, &file, NULL);
  fclose(stream);
  if (!file) {
    reason = std::string("not a dataset file: ") + path;
    return false;
  }
  int frames = DataFileFrames(file);
  for (int i = 0; i < file->var_count; i++) {
    const FileVariable *fv = file->vars[i];
    ServedVariable v;
    v.name = fv->name;
    v.type = SERVED_FLOAT;
    v.signal = SIGNAL_SAMPLES;
    v.constant = 0;
    // signalValue divides by dt, so a file without a positive interval is replayed at 0.01 s a
    // frame.
    v.dt = file->dt > 0 ? file->dt : 0.01;
    // Copied, because the DataFile is destroyed below. A variable without samples stays empty and
    // is served as 0.
    if (fv->samples && frames > 0) v.samples.assign(fv->samples, fv->samples + frames);
    out.push_back(v);
  }
  DataFileDestroy(file);
  return true;
}

double signalValue(const ServedVariable &v, int position, double seconds, uint64_t replies) {
  switch (v.signal) {
    case SIGNAL_COUNT:
      return (double)replies;
    case SIGNAL_CONSTANT:
      return v.constant;
    case SIGNAL_SAMPLES: {
      if (v.samples.empty()) return 0;
      // Replay wraps around: with 100 frames at 0.01 s, 2.505 s gives frame 250, and 250 % 100 is
      // 50.
      uint64_t frame = (uint64_t)(seconds / v.dt) % v.samples.size();
      return v.samples[frame];
    }
    case SIGNAL_SINE:
    default:
      // The position shifts the phase by one radian per variable, so neighbouring sines differ.
      return sin(M_PI * seconds + position);
  }
}

// Rounds to nearest, halves away from zero, so 2.5 gives 3. NaN becomes 0 and values out of range
// are clamped first, since converting them directly has no defined result.
static int32_t toInt(double value) {
  if (value != value) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return (int32_t)llround(value);
}

// Shifting makes the order little-endian on any host: 258 in 4 bytes is 2, 1, 0, 0. The width must
// not exceed 8.
static void putBytes(std::vector<unsigned char> &out, uint64_t bits, int width) {
  unsigned char bytes[8];
  for (int i = 0; i < width; i++) bytes[i] = (unsigned char)(bits >> (8 * i));
  out.insert(out.end(), bytes, bytes + width);
}

void appendValue(std::vector<unsigned char> &out, const ServedVariable &v, double value) {
  if (v.type == SERVED_FLOAT) {
    // Beyond the float range the value is sent as an infinity of its sign.
    float f = value > FLT_MAX ? INFINITY : value < -FLT_MAX ? -INFINITY : (float)value;
    uint32_t bits;
    memcpy(&bits, &f, 4);
    putBytes(out, bits, 4);
  } else if (v.type == SERVED_INT) {
    // A sine lies between -1 and 1 and would round to almost nothing as an integer, so it is
    // scaled here: 0.5 is sent as 50. Other signals are sent unscaled.
    putBytes(out, (uint32_t)toInt(v.signal == SIGNAL_SINE ? 100 * value : value), 4);
  } else if (v.type == SERVED_DOUBLE) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    putBytes(out, bits, 8);
  }
}
