/*
 * Prints a summary of a dataset file already read into memory: one labelled line per header
 * property, then the variables, parameters and comments, each list after its count. It only reads
 * the DataFile, which stays with the caller.
 */
#include "dataset_info.h"

// Returns string literals, which must not be freed. The spellings match those qon_dataset accepts
// for --layout.
const char *DataFileLayoutName(const DataFile *file) {
  if (file->is_binary) return file->is_column ? "binary-columns" : "binary-rows";
  return file->is_column ? "ascii-columns" : "ascii-rows";
}

// A NULL text drops the whole line, while an empty one still prints its label. The width of 11
// aligns the values.
static void print_text(FILE *out, const char *label, const char *text) {
  if (text) fprintf(out, "%-11s %s\n", label, text);
}

void PrintDataFileInfo(FILE *out, const char *path, const DataFile *file) {
  fprintf(out, "%-11s %s\n", "file:", path);
  fprintf(out, "%-11s %s\n", "layout:", DataFileLayoutName(file));
  print_text(out, "title:", file->title);
  print_text(out, "when:", file->when);
  print_text(out, "source:", file->source);
  print_text(out, "model:", file->model);
  print_text(out, "individual:", file->individual);
  fprintf(out, "%-11s %g\n", "dt:", (double)file->dt);
  // The remark depends on end_reached alone, not on comparing the two counts.
  fprintf(out, "%-11s %d (declared %d%s)\n", "frames:", file->frames_read, file->frames_declared,
          file->end_reached ? ", data ended early" : "");
  fprintf(out, "%-11s in %d, out %d\n", "marks:", file->in_mark, file->out_mark);
  fprintf(out, "%-11s %d\n", "variables:", file->var_count);
  for (int i = 0; i < file->var_count; i++) {
    const FileVariable *v = file->vars[i];
    // A dash stands in for empty units so that the range stays in its column; a parameter's units
    // come last and need none.
    fprintf(out, "  %-24s %-12s range %g to %g\n", v->name, v->units[0] ? v->units : "-",
            (double)v->range_min, (double)v->range_max);
  }
  fprintf(out, "%-11s %d\n", "parameters:", file->param_count);
  for (int i = 0; i < file->param_count; i++) {
    const FileParam *p = file->params[i];
    fprintf(out, "  %-24s %-12g %s\n", p->name, (double)p->value, p->units);
  }
  fprintf(out, "%-11s %d\n", "comments:", file->comment_count);
  for (int i = 0; i < file->comment_count; i++) fprintf(out, "  %s\n", file->comments[i]);
}
