// The texts of what a data section promised and did not give. Frames,
// samples and lines count from 1, as a user finds them in the values and
// in an editor.
#include "layouts/shortfalls.h"

#include <stdio.h>
#include <string.h>

#include "text/row_numbers.h"

// Twice this size, as DataFileTellBinaryShortfall takes it, has room for six names. The longest
// description holds five: the short variable and two spans of two names each.
enum { PART_SIZE = 3 * FILE_NAME_SIZE + 128 };

static const char *plural(long long n) { return n == 1 ? "" : "s"; }

// The text where a number should have begun, up to the next white space:
// printable characters as they are, any other byte as '?'.
static void copy_word(char *word, FileBlocks *in) {
  // One byte more than is shown is asked for, so that `more` can tell a word that just fits from
  // one that goes on. Near the end of the file fewer bytes may be there, hence the checks against
  // in->end.
  FileBlocksEnsure(in, ROW_WORD_SHOWN + 1);
  const char *p = in->p;
  int n = 0;
  for (; n < ROW_WORD_SHOWN && p + n < in->end && !RowIsSpace((unsigned char)p[n]); n++) {
    unsigned char c = (unsigned char)p[n];
    word[n] = c > ' ' && c < 127 ? (char)c : '?';
  }
  bool more = p + n < in->end && !RowIsSpace((unsigned char)p[n]);
  strcpy(word + n, more ? "..." : "");
}

// Tells the three ends apart: bytes left mean a word that is no number, the end of the file after
// some numbers a cut frame, and the end before the first number a clean end. `frame` counts from
// 0. The place returned still lacks its line numbers, which the caller fills in.
RowPlace *RowNoteEnd(RowShortfalls *s, long long frame, int numbers, int line_ends, FileBlocks *in) {
  s->ended = true;
  s->numbers = numbers;
  if (FileBlocksPeek(in) == EOF) {
    s->end = numbers > 0 ? ROW_END_CUT : ROW_END_CLEAN;
  } else {
    s->end = ROW_END_WORD;
    copy_word(s->word, in);
  }
  RowPlace *p = &s->end_place;
  p->frame = frame;
  p->at = FileBlocksOffset(in);
  p->line_ends = line_ends;
  p->rest = false;
  return p;
}

// " (so does 1 later line)", " (so do 5 later frames)".
static void later(char *out, size_t size, long long n, const char *what) {
  snprintf(out, size, " (so do%s %lld later %s%s)", n == 1 ? "es" : "", n, what, plural(n));
}

static void tell(DataFile *file, const char *text) { DataFileReporterWrite(&file->reporter, DATAFILE_SHORTFALL, text); }

static void tell_long_lines(DataFile *file, const RowShortfalls *s) {
  const RowPlace *p = &s->first[ROW_LONG];
  long long n = s->counts[ROW_LONG];
  char more[64] = "";
  // The first such line is named in full, so only the others are counted: 4 in all give " (so do 3
  // later lines)".
  if (n > 1) later(more, sizeof more, n - 1, "line");
  DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                         "line %lld goes on after the %d number%s of frame %lld%s: the rest is skipped\n",
                         p->line_before, file->var_count, plural(file->var_count), p->frame + 1, more);
}

static void tell_spread_frames(DataFile *file, const RowShortfalls *s) {
  const RowPlace *p = &s->first[ROW_SPILL];
  long long n = s->counts[ROW_SPILL];
  long long last = p->line_before, first = last - p->line_ends;
  char more[64] = "", rest[64] = "";
  if (n > 1) later(more, sizeof more, n - 1, "frame");
  if (p->rest) snprintf(rest, sizeof rest, "; the rest of line %lld is skipped", last);
  DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                         "frame %lld takes its %d number%s from lines %lld to %lld%s%s\n", p->frame + 1,
                         file->var_count, plural(file->var_count), first, last, more, rest);
}

static void tell_end(DataFile *file, const RowShortfalls *s) {
  const RowPlace *p = &s->end_place;
  if (s->end == ROW_END_WORD) {
    // Numbers are read in the order of the variables, so the count read is also the index of the
    // one that failed: after 2 numbers it is vars[2]. A clean end writes nothing here;
    // tell_fewer_rows covers it.
    const char *name = s->numbers < file->var_count ? file->vars[s->numbers]->name : "";
    DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                           "line %lld: '%s' is no number (frame %lld, variable %s): the rows end there, and the "
                           "rest of the file is unused\n",
                           p->line_at, s->word, p->frame + 1, name);
  } else if (s->end == ROW_END_CUT) {
    DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                           "the file ends within frame %lld (line %lld), after %d of its %d numbers: the frame "
                           "is left out\n",
                           p->frame + 1, p->line_at - p->line_ends, s->numbers, file->var_count);
  }
}

static void tell_fewer_rows(DataFile *file, const RowShortfalls *s) {
  const RowPlace *p = &s->end_place;
  if (s->end == ROW_END_CLEAN && p->at == 0) {
    DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                           "%d of the %d frames that $N declares were read: the file ends with its header\n",
                           file->frames_read, file->frames_declared);
    return;
  }
  // An unreadable word stands on line_at itself. At the end of the file a final newline has
  // already moved line_at one too far, so line_before names the last line.
  long long line = s->end == ROW_END_WORD ? p->line_at : p->line_before;
  DataFileReporterPrintf(&file->reporter, DATAFILE_SHORTFALL,
                         "%d of the %d frames that $N declares were read; the data end at line %lld\n",
                         file->frames_read, file->frames_declared, line);
}

// Needs the final frames_read, so it is called after all rows are read. An end is also noted when
// the declared rows are complete and only the search for extra rows stopped; the last test keeps
// tell_fewer_rows quiet then.
void DataFileTellRowShortfalls(DataFile *file, const RowShortfalls *s) {
  if (file->var_count <= 0) return;
  // The two kinds of frame in the order the file first shows them.
  bool spread_first =
      s->counts[ROW_SPILL] > 0 && (s->counts[ROW_LONG] == 0 || s->first[ROW_SPILL].frame < s->first[ROW_LONG].frame);
  if (spread_first) tell_spread_frames(file, s);
  if (s->counts[ROW_LONG] > 0) tell_long_lines(file, s);
  if (!spread_first && s->counts[ROW_SPILL] > 0) tell_spread_frames(file, s);
  if (s->ended) tell_end(file, s);
  if (s->ended && file->frames_read < file->frames_declared) tell_fewer_rows(file, s);
}

// "variable a", "variables a and b", "variables a to d", of the variables
// first to last.
static void name_span(char *out, size_t size, const DataFile *file, int first, int last) {
  const char *a = file->vars[first]->name, *b = file->vars[last]->name;
  if (first == last)
    snprintf(out, size, "variable %s", a);
  else
    snprintf(out, size, "variables %s %s %s", a, last == first + 1 ? "and" : "to", b);
}

static void binary_rows_end(char *out, size_t size, const DataFile *file, long long data) {
  // With 3 variables a frame takes 12 bytes, so 30 bytes of data are 2 whole frames and 6 bytes
  // into frame 3. The caller has made sure that var_count is not 0.
  long long frame_bytes = 4LL * file->var_count, frames = data / frame_bytes, part = data % frame_bytes;
  if (part)
    snprintf(out, size, "%lld byte%s into frame %lld", part, plural(part), frames + 1);
  else if (frames)
    snprintf(out, size, "after frame %lld", frames);
  else
    snprintf(out, size, "before the first frame");
}

// Where the block of the short variable ends, and what that does to the
// variables before and after it.
static void binary_columns_end(char *out, size_t size, const DataFile *file, long long data) {
  // With 100 frames a block is 400 bytes, so 850 bytes of data end in variable 2 (from 0), 50
  // bytes into its block: 12 whole samples and 2 bytes into sample 13. The data must be shorter
  // than all the blocks together, or v would pass the last variable.
  long long n = file->frames_declared, block = 4 * n;
  int v = (int)(data / block);
  long long got = data % block / 4, part = data % 4;
  const char *name = file->vars[v]->name;
  size_t used;
  if (part)
    used = snprintf(out, size, "%lld byte%s into sample %lld of variable %s", part, plural(part), got + 1, name);
  else if (got)
    used = snprintf(out, size, "after sample %lld of variable %s", got, name);
  else
    used = snprintf(out, size, "before the first sample of variable %s", name);
  char span[2 * FILE_NAME_SIZE + 32];
  // snprintf returns the length the full text would have had, so `used` can exceed `size`; without
  // this test size - used would wrap round to a huge number.
  if (v > 0 && used < size) {
    name_span(span, sizeof span, file, 0, v - 1);
    // Only as many frames count as the short variable has samples, so the complete variables
    // before it lose theirs from got + 1 on.
    if (got + 1 == n)
      used += snprintf(out + used, size - used, "; sample %lld of %s is left out", n, span);
    else
      used += snprintf(out + used, size - used, "; samples %lld to %lld of %s are left out", got + 1, n, span);
  }
  if (v + 1 < file->var_count && used < size) {
    name_span(span, sizeof span, file, v + 1, file->var_count - 1);
    bool one = v + 2 == file->var_count;
    snprintf(out + used, size - used, "; %s %s no samples and read%s as zeros", span, one ? "has" : "have",
             one ? "s" : "");
  }
}

void DataFileTellBinaryShortfall(DataFile *file, long long begin, long long end) {
  // A negative begin marks a stream without offsets, and end < begin also catches an offset of -1
  // at the end. The test of frames_read also keeps frames_declared above 0 for the divisions that
  // follow.
  if (file->var_count <= 0 || file->frames_read >= file->frames_declared || begin < 0 || end < begin) return;
  char where[2 * PART_SIZE];
  if (file->is_column)
    binary_columns_end(where, sizeof where, file, end - begin);
  else
    binary_rows_end(where, sizeof where, file, end - begin);
  char text[sizeof where + 128];
  // The byte count told is `end`, counted from the start of the file with the header included,
  // while the frame or sample is worked out from end - begin.
  snprintf(text, sizeof text, "%d of the %d frames that $N declares were read: the file ends after %lld bytes, %s\n",
           file->frames_read, file->frames_declared, end, where);
  tell(file, text);
}
