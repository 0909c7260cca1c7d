// Writes the benchmark recordings of FRAMES frames of VARS variables, the
// same numbers in every layout, fast enough for files of half a gigabyte.
//   qon_bench_files DIR FRAMES VARS LAYOUT...
// Layouts and the files they make in DIR:
//   plain           plain.txt            the ASCII rows without a header (for dlmread)
//   ascii-rows      ascii_rows.txt
//   ascii-columns   ascii_columns.txt
//   binary-rows     binary_rows.dat
//   binary-columns  binary_columns.dat
//   matrix          matrix.f32           the floats alone, in the host's order, one
//                                        variable after another (what the writers are given)
// ASCII numbers have six significant digits; binary samples are the same
// numbers as big-endian floats.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Recording {
  long frames;
  int vars;
  std::vector<float> x;  // frame-major: x[f * vars + v]
  float at(long f, int v) const { return x[(size_t)f * (size_t)vars + (size_t)v]; }
};

// Each variable has its own scale, from 1 to 1000, so that the text has
// numbers of many shapes: small, large, negative, now and then with an exponent.
Recording make_recording(long frames, int vars) {
  Recording r{frames, vars, std::vector<float>((size_t)frames * (size_t)vars)};
  std::mt19937 engine(7);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> scale((size_t)vars);
  for (int v = 0; v < vars; v++) scale[(size_t)v] = std::pow(10.0f, (float)(engine() % 4));
  for (long f = 0; f < frames; f++)
    for (int v = 0; v < vars; v++) {
      // Rounded to six digits first, so that text and binary hold one number.
      char text[32];
      auto end = std::to_chars(text, text + sizeof text, normal(engine) * scale[(size_t)v],
                               std::chars_format::general, 6).ptr;
      *end = '\0';
      r.x[(size_t)f * (size_t)vars + (size_t)v] = std::strtof(text, nullptr);
    }
  return r;
}

// A large output buffer: one fwrite per few megabytes.
class Output {
 public:
  explicit Output(const std::string &path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) {
      std::perror(path.c_str());
      std::exit(1);
    }
    buffer_.reserve(kSize + 64);
  }
  ~Output() {
    flush();
    if (std::fclose(file_) != 0) {
      std::perror("close");
      std::exit(1);
    }
  }
  void text(const std::string &s) { bytes(s.data(), s.size()); }
  void bytes(const char *p, size_t n) {
    buffer_.insert(buffer_.end(), p, p + n);
    if (buffer_.size() >= kSize) flush();
  }
  void number(float value, char after) {
    char text[32];
    char *end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    *end++ = after;
    bytes(text, (size_t)(end - text));
  }
  void big_endian(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    char b[4] = {(char)(bits >> 24), (char)(bits >> 16), (char)(bits >> 8), (char)bits};
    bytes(b, 4);
  }

 private:
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("write");
      std::exit(1);
    }
    buffer_.clear();
  }
  static constexpr size_t kSize = 4 << 20;
  std::FILE *file_;
  std::vector<char> buffer_;
};

std::string name(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "v%02d", v + 1);
  return text;
}

std::string header(const Recording &r, const char *layout) {
  std::string h = "$BEGIN_HEADER\n";
  h += layout;
  h += "$DT 0.01\n$N " + std::to_string(r.frames) + "\n";
  for (int v = 0; v < r.vars; v++) h += "$VAR " + name(v) + " m -1 1\n";
  return h + "$END_HEADER\n";
}

void write_rows_text(Output &out, const Recording &r) {
  for (long f = 0; f < r.frames; f++)
    for (int v = 0; v < r.vars; v++) out.number(r.at(f, v), v + 1 < r.vars ? ' ' : '\n');
}

void write_layout(const std::string &dir, const Recording &r, const std::string &layout) {
  if (layout == "plain") {
    Output out(dir + "/plain.txt");
    write_rows_text(out, r);
  } else if (layout == "ascii-rows") {
    Output out(dir + "/ascii_rows.txt");
    out.text(header(r, "$ASCII\n$ROW\n"));
    write_rows_text(out, r);
  } else if (layout == "ascii-columns") {
    Output out(dir + "/ascii_columns.txt");
    out.text(header(r, "$ASCII\n$COLUMN\n"));
    for (int v = 0; v < r.vars; v++) {
      out.text("$" + name(v) + "\n");
      for (long f = 0; f < r.frames; f++) out.number(r.at(f, v), '\n');
    }
  } else if (layout == "binary-rows") {
    Output out(dir + "/binary_rows.dat");
    out.text(header(r, "$BINARY\n$ROW\n"));
    for (size_t k = 0; k < r.x.size(); k++) out.big_endian(r.x[k]);
  } else if (layout == "matrix") {
    Output out(dir + "/matrix.f32");
    for (int v = 0; v < r.vars; v++)
      for (long f = 0; f < r.frames; f++) {
        float x = r.at(f, v);
        out.bytes((const char *)&x, 4);
      }
  } else if (layout == "binary-columns") {
    Output out(dir + "/binary_columns.dat");
    out.text(header(r, "$BINARY\n$COLUMN\n"));
    for (int v = 0; v < r.vars; v++)
      for (long f = 0; f < r.frames; f++) out.big_endian(r.at(f, v));
  } else {
    std::fprintf(stderr, "qon_bench_files: unknown layout %s\n", layout.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: qon_bench_files DIR FRAMES VARS LAYOUT...\n");
    return 2;
  }
  long frames = std::atol(argv[2]);
  int vars = std::atoi(argv[3]);
  if (frames <= 0 || vars <= 0) {
    std::fprintf(stderr, "qon_bench_files: FRAMES and VARS must be positive\n");
    return 2;
  }
  Recording r = make_recording(frames, vars);
  for (int k = 4; k < argc; k++) write_layout(argv[1], r, argv[k]);
  return 0;
}
