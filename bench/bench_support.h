#pragma once
// Benchmarks keep their settings and competition files in a scratch folder of
// their own (made once per run and removed at exit), never in the user's
// data folder.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& ScratchDir() {
  // Never destroyed, so the exit handler can still read it.
  static const std::string* dir = [] {
    char tmpl[] = "/tmp/tavrix-bench-XXXXXX";
    const char* d = mkdtemp(tmpl);
    auto* s = new std::string(d ? d : "/tmp");
    setenv("TAVRIX_DATA_DIR", s->c_str(), 1);
    if (d) std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
    return s;
  }();
  return *dir;
}
