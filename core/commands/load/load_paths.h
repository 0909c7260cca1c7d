#pragma once
// The files a pattern names (trials/*.dat), in sorted order.

typedef struct LoadPaths {
  char **paths;  // owned texts
  int count;
} LoadPaths;

// True when the text is a pattern to expand: it holds *, ? or [ and names
// no file or folder as it stands.
bool LoadPathsIsPattern(const char *text);
// The files that match, sorted byte by byte; folders that match are left
// out. 0 (count may be 0), or -1 when memory ran out.
int LoadPathsExpand(const char *pattern, LoadPaths *paths);
void LoadPathsRelease(LoadPaths *paths);
