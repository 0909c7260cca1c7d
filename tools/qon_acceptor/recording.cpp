// Recording a pipe's data packets as a binary dataset file, which
// qon_read_dataset reads back.
#include <stdlib.h>
#include <string.h>

#include <set>

#include "acceptor.h"
#include "datafile_write.h"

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

int WriteRecording(const std::string &path, const std::string &model,
                   const std::string &individual, const std::vector<std::string> &names,
                   const std::vector<std::vector<float>> &samples, long frames) {
  DataFile *file = DataFileCreate();
  file->model = strdup(model.c_str());
  file->individual = strdup(individual.c_str());
  file->source = strdup("qon_acceptor");
  file->frames_read = file->frames_declared = (int)frames;
  std::set<std::string> taken;
  for (size_t i = 0; i < names.size(); i++) {
    float *buffer = (float *)malloc((frames > 0 ? (size_t)frames : 1) * sizeof(float));
    for (long f = 0; f < frames; f++) buffer[f] = samples[i][(size_t)f];
    DataFileAddVariable(file, file_name_of(names[i], &taken).c_str(), "unknown", -1, 1, buffer);
  }
  int r = -1;
  FILE *out = fopen(path.c_str(), "wb");
  if (out) {
    r = DataFileWrite(file, out, DATAFILE_BINARY_COLUMNS, 0);
    if (fclose(out) != 0) r = -1;
  }
  DataFileDestroy(file);
  return r;
}
