#pragma once
// One word of a pipe header. The acceptor reads the header's model and
// individual as words parted by white space: a text that is empty or
// holds white space would shift every field after it. Both hosts refuse
// such a text before anything is sent, with this one check.

#include <stddef.h>

enum SendPipeWordResult {
  SEND_PIPE_ONE_WORD = 0,
  SEND_PIPE_WORD_EMPTY,
  SEND_PIPE_WORD_SPACED  // holds white space
};

// Whether `text` (UTF-8, or bytes of any other code) is one word. White
// space is what Python's str.isspace takes: the ASCII blank, tab, line
// ends, vertical tab, form feed and separators 0x1C to 0x1F, and the
// Unicode spaces and line separators in UTF-8 (U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). For
// SEND_PIPE_WORD_SPACED, *at is the offset of the first white space's first
// byte, when `at` is given.
int SendPipeWordCheck(const char *text, size_t *at);
bool SendPipeIsOneWord(const char *text);

// What a host tells of a text that is not one word, `what` naming it
// ("model", "individual"): "The model must be one word, not empty." or
// "The model must be one word, without white space: 'my model' has a
// blank at character 3." (characters counted in bytes from 1; control
// characters of the text shown as \t, \n, \r or \xNN; a text of more than
// 63 bytes cut, with "..."). Empty for a text that is one word.
void SendPipeWordProblem(const char *what, const char *text, char *out, size_t size);
