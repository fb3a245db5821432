/*
 * Builds a fresh two-group competition file for each test and opens it through the data manager,
 * so a test can compare the file with the objects in memory. The query helpers read the file side,
 * while ev, g1 and g2 point at the loaded objects. A failed assertion in SetUp keeps the test body
 * from running, so tests use these pointers unchecked.
 */
#pragma once
// A competition file of two groups opened by the data manager, for the
// group, ranking, clock and board saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/folders.h"
#include "test_support.h"

namespace gstest {

// The result of QueryValue is ignored, so a query that finds nothing returns v as it stands.
inline DbValue Query(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  DbValue v;
  db.QueryValue(sql, params, v);
  return v;
}
// The -999 fallback keeps a missing value apart from a stored 0.
inline int Int(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  return static_cast<int>(Query(db, sql, params).AsInt(-999));
}
inline std::string Text(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  return Query(db, sql, params).AsString();
}

// Runs `f` on the next modal dialog once it is shown.
inline void WhenModal(std::function<void(QWidget*)> f) {
  // Lives on the heap because the function returns before the dialog opens; the dialog's own event
  // loop then drives the polling.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (QWidget* m = QApplication::activeModalWidget()) {
      // Stopped before f runs, since f may enter an event loop in which the timer would fire
      // again.
      timer->stop();
      timer->deleteLater();
      f(m);
    }
  });
  timer->start(5);
}

class Competition : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}};
    path = pf::test::MakeTempDir("gs") + "/gs.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    ev = m.pSysParameter;
    g1 = m.GroupHead;
    ASSERT_NE(g1, nullptr);
    g2 = g1->next;
    ASSERT_NE(g2, nullptr);
  }

  // A board stored in the file and listed in the competition's boards.
  Echessboard_data* AddBoard(const std::string& device, int group, int seat, int seat1 = 0) {
    // EXPECT is used because ASSERT can't return from a function with a result.
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO Echessboard ([device_id],[Group],[seat_num],[seat_num1]) VALUES (?,?,?,?)",
                              {device, group, seat, seat1}));
    auto* b = new Echessboard_data;
    b->id = static_cast<int>(db.LastInsertId());
    b->device_id = device;
    b->Group = group;
    b->seat_num = static_cast<short>(seat);
    b->seat_num1 = static_cast<short>(seat1);
    ev->Eboards.AddTail(b);
    return b;
  }

  std::string path;
  // Declared before m, so it is destroyed after the manager that holds its address.
  CDateBise db;
  CMainDataSever m;
  SysParameter* ev = nullptr;
  fGroup* g1 = nullptr;
  fGroup* g2 = nullptr;
};

}  // namespace gstest
