#pragma once
// A competition file with one group of entrants, opened in a data manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "test_support.h"

namespace players_test {

class Competition : public ::testing::Test {
 protected:
  // Builds the file; `extra` runs inside the build after the entrants exist.
  void Build(const me::fixture::GroupSpec& group, const me::fixture::EntrantsSpec& entrants,
             std::function<bool(CDateBise&, int)> extra = {}) {
    path = pf::test::MakeTempDir("players") + "/match.kvex";
    me::fixture::Spec spec;
    spec.groupList = {group};
    spec.perGroup = [&](CDateBise& d, int, int gid) {
      groupId = gid;
      ids = me::fixture::AddEntrants(d, gid, entrants);
      if (ids.empty() && entrants.players > 0) return false;
      return extra ? extra(d, gid) : true;
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  }
  void Open() { m.SetDateBise(&db); }

  fGroup* Group() { return m.pSysParameter ? m.pSysParameter->pCurGroup : nullptr; }
  player* ByNumber(int n) {
    for (player* p = m.PlayerHead; p; p = p->next)
      if (p->number == n) return p;
    return nullptr;
  }
  std::vector<int> Numbers() {
    std::vector<int> v;
    for (player* p = m.PlayerHead; p; p = p->next) v.push_back(p->number);
    return v;
  }
  // One value of the file, read with a fresh connection-independent query.
  DbValue Query(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    db.QueryValue(sql, params, v);
    return v;
  }
  long long Count(const std::string& sql, const DbParams& params = {}) { return Query(sql, params).AsInt64(-1); }

  CDateBise db;
  CMainDataSever m;
  std::string path;
  int groupId = 0;
  std::vector<int> ids;
};

}  // namespace players_test
