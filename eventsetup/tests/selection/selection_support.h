#pragma once
// Competition files for the list tests: real files made the way the program
// makes them, and files that are not competition files at all.
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "test_support.h"

namespace seltest {

inline std::string DatDir() {
  const std::string d = pf::JoinPath(GetDocumentsDir(), "dat");
  std::error_code ec;
  std::filesystem::remove_all(d, ec);
  std::filesystem::create_directories(d, ec);
  return d;
}

inline bool MakeCompetition(const std::string& path, const std::string& title) {
  CDateBise db;
  me::fixture::Spec spec;
  spec.title = title;
  const bool ok = me::fixture::BuildCompetition(db, path, spec);
  db.CloseMDB(true);
  return ok;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void SetMTime(const std::string& path, std::time_t t) {
  struct utimbuf u {t, t};
  utime(path.c_str(), &u);
}

// The trash of QFile::moveToTrash goes under XDG_DATA_HOME: a folder of the test's own.
inline std::string UseTempTrash() {
  const std::string home = pf::test::MakeTempDir("xdg");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  return home;
}

}  // namespace seltest
