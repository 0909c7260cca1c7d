// Recording a pipe's data packets as a binary dataset file, which
// qon_read_dataset reads back.
#include <stdlib.h>
#include <string.h>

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

// The file replaces one there before whole, or leaves it as it was.
int WriteRecording(const std::string &path, const std::string &model,
                   const std::string &individual, const std::vector<std::string> &names,
                   const std::vector<std::vector<float>> &samples, long frames) {
  DataFile *file = DataFileCreate();
  if (!file) return -1;
  file->model = strdup(model.c_str());
  file->individual = strdup(individual.c_str());
  file->source = strdup("qon_acceptor");
  file->frames_read = file->frames_declared = (int)frames;
  std::set<std::string> taken;
  // The writer reads the samples where they are.
  std::vector<const float *> columns(names.size());
  for (size_t i = 0; i < names.size(); i++) {
    DataFileAddVariable(file, file_name_of(names[i], &taken).c_str(), "unknown", -1, 1, NULL);
    columns[i] = samples[i].data();
  }
  DataFileWriteOptions options = {};
  options.layout = DATAFILE_BINARY_COLUMNS;
  options.floats = columns.data();
  char why[SAVE_MESSAGE_SIZE];
  int r = file->var_count == (int)names.size() && SaveFileWrite(path.c_str(), file, &options, why, sizeof why) == SAVE_OK
              ? 0
              : -1;
  DataFileDestroy(file);
  return r;
}
