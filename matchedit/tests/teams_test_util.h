#pragma once
// Helpers of the team, roster, cross-group and referee tests: a competition
// file built by the fixture generator and opened in a data manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/teams.h"
#include "test_support.h"

namespace teamstest {

inline std::string NewPath(const std::string& name) {
  return pf::test::MakeTempDir("teams") + "/" + name + ".kvex";
}

inline DbValue Query(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  DbValue v;
  db.QueryValue(sql, params, v);
  return v;
}

inline int Count(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  return Query(db, sql, params).AsInt(-1);
}

// A data manager over a file of its own.
class TeamsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    m.initdat();
  }
  // Builds the file of `spec` and opens it the way the program does.
  void Build(const me::fixture::Spec& spec, const std::string& name = "teams") {
    path = NewPath(name);
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
  }
  // Opens the file again in the same manager (every list is rebuilt).
  void Reopen() {
    db.CloseMDB();
    ASSERT_TRUE(db.OpenMDB(path, false));
    m.SetDateBise(&db);
  }
  fGroup* GroupNamed(const std::string& name) const {
    for (fGroup* g = m.GroupHead; g; g = g->next)
      if (g->name == name) return g;
    return nullptr;
  }
  std::string path;
  CDateBise db;
  CMainDataSever m;
};

}  // namespace teamstest
