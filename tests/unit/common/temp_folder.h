#pragma once
// Test helper: a fresh folder under /tmp with files written into it,
// removed with everything in it when the object goes.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qon_unit_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFolder() {
    if (!path_.empty()) system(("rm -rf '" + path_ + "'").c_str());
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string at(const std::string &name) const { return path_ + "/" + name; }
  // Writes the bytes to a file of that name; returns its path.
  std::string write(const std::string &name, const std::string &bytes) const {
    std::string p = at(name);
    FILE *f = fopen(p.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return p;
  }
  // The bytes of the file of that name ("" when there is none).
  std::string read(const std::string &name) const {
    std::string bytes;
    FILE *f = fopen(at(name).c_str(), "rb");
    if (!f) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
    return bytes;
  }
  std::string folder(const std::string &name) const {
    std::string p = at(name);
    mkdir(p.c_str(), 0755);
    return p;
  }

 private:
  std::string path_;
};
