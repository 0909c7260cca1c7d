// Recording a pipe's data packets as a binary dataset file, which
// qon_read_dataset reads back.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <set>

#include "acceptor.h"
#include "datafile_write.h"
#include "save_file.h"
#include "save_record.h"

// A file's variable names hold no white space: trailing blanks (the padding
// of a name matrix) go, inner ones become underscores, and a name already
// taken gets a suffix.
static std::string file_name_of(const std::string &name, std::set<std::string> *taken) {
  std::string n = name;
  while (!n.empty() && (unsigned char)n.back() <= ' ') n.pop_back();
  for (char &c : n)
    if ((unsigned char)c <= ' ') c = '_';
  if (n.empty()) n = "var";
  std::string unique = n;
  for (int k = 2; taken->count(unique); k++) unique = n + "_" + std::to_string(k);
  taken->insert(unique);
  return unique;
}

enum { RECORDING_BUFFER = 65536 };

Recording::Recording()
    : file_(tmpfile()), failed_(file_ == NULL), frames_(0), bytes_(0) {
  buffer_.reserve(RECORDING_BUFFER);
}

Recording::~Recording() {
  if (file_) fclose(file_);
}

void Recording::AddVariable(float value) {
  declared_.push_back(value);
  stretches_.push_back(Stretch{frames_, declared_.size(), bytes_ + (long long)buffer_.size() * 4});
}

void Recording::AddFrame(const std::vector<double> &values) {
  size_t width = declared_.size();
  if (failed_ || width == 0) {
    frames_++;
    return;
  }
  if (buffer_.size() + width > RECORDING_BUFFER && !Flush()) return;
  for (size_t i = 0; i < width; i++) buffer_.push_back((float)values[i]);
  frames_++;
}

bool Recording::Flush() {
  if (buffer_.empty() || failed_) return !failed_;
  if (fwrite(buffer_.data(), sizeof(float), buffer_.size(), file_) != buffer_.size()) failed_ = true;
  bytes_ += (long long)buffer_.size() * 4;
  buffer_.clear();
  return !failed_;
}

// The frames [first, first + count) with every variable, from the file:
// the stretch a frame falls in says where its values are and how many.
int Recording::ReadRows(void *user, size_t first, size_t count, float *out) {
  Recording *r = (Recording *)user;
  size_t vars = r->declared_.size();
  size_t s = 0;
  for (size_t f = first; f < first + count; f++) {
    while (s + 1 < r->stretches_.size() && (size_t)r->stretches_[s + 1].first <= f) s++;
    const Stretch &st = r->stretches_[s];
    float *row = out + (f - first) * vars;
    // Frames before a stretch's first variable was declared hold none of
    // the file's: every value is declared then.
    size_t have = (size_t)st.first <= f ? st.width : 0;
    if (have) {
      // The frames of one stretch lie one after another: read them in one go.
      size_t run = 1;
      size_t end = s + 1 < r->stretches_.size() ? (size_t)r->stretches_[s + 1].first : (size_t)r->frames_;
      while (f + run < first + count && f + run < end) run++;
      std::vector<float> values(run * have);
      long long at = st.offset + (long long)(f - (size_t)st.first) * (long long)have * 4;
      if (pread(fileno(r->file_), values.data(), values.size() * 4, at) != (ssize_t)(values.size() * 4)) return -1;
      for (size_t k = 0; k < run; k++) {
        float *to = out + (f - first + k) * vars;
        memcpy(to, values.data() + k * have, have * 4);
        for (size_t i = have; i < vars; i++) to[i] = r->declared_[i];
      }
      f += run - 1;
      continue;
    }
    for (size_t i = 0; i < vars; i++) row[i] = r->declared_[i];
  }
  return 0;
}

int Recording::Write(const std::string &path, const std::string &model, const std::string &individual,
                     const std::vector<std::string> &names, double dt, std::string *why) {
  if (!file_) {
    *why = "no temporary file for its frames";
    return -1;
  }
  if (!Flush() || fflush(file_) != 0) {
    *why = std::string("its frames could not be kept: ") + strerror(errno);
    return -1;
  }
  DataFile *file = DataFileCreate();
  if (!file) {
    *why = "no memory for the record";
    return -1;
  }
  file->model = strdup(model.c_str());
  file->individual = strdup(individual.c_str());
  file->source = strdup("qon_acceptor");
  // The pipe does not tell its sender's rate: the one given is written.
  file->dt = (float)dt;
  file->frames_read = file->frames_declared = (int)frames_;
  std::set<std::string> taken;
  for (size_t i = 0; i < names.size(); i++)
    DataFileAddVariable(file, file_name_of(names[i], &taken).c_str(), "unknown", -1, 1, NULL);
  // The frames go from the temporary file into the recording a block at a
  // time, in binary rows, the order they came in.
  DataFileWriteOptions options = {};
  options.layout = DATAFILE_BINARY_ROWS;
  options.rows = ReadRows;
  options.rows_user = this;
  char reason[SAVE_MESSAGE_SIZE] = "no memory for the names";
  int r = file->var_count == (int)names.size() && names.size() == declared_.size() &&
                  SaveFileWrite(path.c_str(), file, &options, 0, reason, sizeof reason) == SAVE_OK
              ? 0
              : -1;
  if (r != 0) *why = reason;
  DataFileDestroy(file);
  return r;
}
