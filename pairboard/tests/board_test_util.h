#pragma once
// A competition file with one group whose first round is paired (players 2k-1
// and 2k at table k), opened in a data manager, and a renderer bound to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/qt_translations.h"
#include "test_support.h"

namespace board_test {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "pairboard_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *a;
}

// What the next result confirmation showed, and how it was answered.
struct Confirmation {
  bool opened = false;
  std::string text;
};

// Answers the next result confirmation (if one opens) by its controls' names.
inline std::shared_ptr<Confirmation> AnswerConfirmation(bool ok, bool tick) {
  auto seen = std::make_shared<Confirmation>();
  QTimer::singleShot(0, [=] {
    QWidget* dlg = QApplication::activeModalWidget();
    if (!dlg || dlg->objectName() != "CUpdateMesDlg") return;
    seen->opened = true;
    seen->text = dlg->findChild<QLabel*>("1159")->text().toStdString();
    if (tick) dlg->findChild<QCheckBox*>("1007")->setChecked(true);
    dlg->findChild<QPushButton*>(ok ? "1" : "2")->click();
  });
  return seen;
}

inline void SetConfirmSwitch(const char* value) {
  WritePrivateProfileString("SysParameter", "PairBoardUpdta", value, CMainDataSever::SettingsFile());
}

// One stored round-1 record: player index (0-based), table, seat order, result.
struct Seating {
  int player;
  int table;
  int order;
  int result;
};

// The text steps of a desk that draw `text`.
inline std::vector<const DrawStep*> Texts(const DeskItem* d, const std::string& text) {
  std::vector<const DrawStep*> out;
  for (const DrawStep& s : d->steps)
    if (s.kind == DrawStep::Text && s.name == text) out.push_back(&s);
  return out;
}

// Whether a desk draws the picture of file `name`.
inline bool HasImage(const DeskItem* d, const std::string& name) {
  return std::any_of(d->steps.begin(), d->steps.end(),
                     [&](const DrawStep& s) { return s.kind == DrawStep::Image && s.name == name; });
}

class BoardTest : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    // No confirmation unless a test asks for it.
    SetConfirmSwitch("0");
    pf::test::Ui()->Clear();
  }

  // `players` entrants; round 1 seated by `seating` (default: pairs by
  // number, the odd one alone at the last table), all results open.
  void Build(me::fixture::GroupSpec g, int players, std::vector<Seating> seating = {},
             std::function<bool(CDateBise&, const std::vector<int>&)> extra = {}) {
    if (seating.empty())
      for (int i = 0; i < players; ++i) seating.push_back({i, i / 2 + 1, i % 2, 0});
    path = pf::test::MakeTempDir("board") + "/match.kvex";
    me::fixture::Spec spec;
    spec.groupList = {g};
    spec.perGroup = [&](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e = entrants;
      e.players = players;
      ids = me::fixture::AddEntrants(d, gid, e);
      if (ids.empty() && players > 0) return false;
      for (const Seating& s : seating)
        if (!d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                          "[warning],[score],[move],[compositor]) VALUES (?,1,?,0,0,0,?,?,0,0,0,0)",
                          {ids[s.player], s.table, s.order, s.result}))
          return false;
      return extra ? extra(d, ids) : true;
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  }

  // Opens the file and binds a renderer, with the shipped skins or with the
  // img folder of program folder `prog`.
  void Open(const std::string& prog = "", int clientWidth = 1000) {
    m.SetDateBise(&db);
    ASSERT_NE(Group(), nullptr);
    if (!prog.empty()) setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
    r = std::make_unique<CArrangPlay>();
    r->pData = &m;
    r->LoadSkin(CArrangPlay::SkinFileFor(Group()));
    if (!prog.empty()) unsetenv("TAVRIX_PROGRAM_DIR");
    r->client = QRect(0, 0, clientWidth, 800);
    r->BuildDesks();
    r->LayoutDesks();
    // The visible desks are composed as the view's layer is rendered.
    r->RenderDeskLayer();
  }

  // A program folder whose img folder holds one skin file with `text`.
  static std::string ProgramWithSkin(const std::string& file, const std::string& text) {
    const std::string prog = pf::test::MakeTempDir("prog");
    pf::MakeDirs(prog + "/img");
    if (!file.empty()) pf::WriteFileAtomic(prog + "/img/" + file, text);
    return prog;
  }

  fGroup* Group() { return m.pSysParameter ? m.pSysParameter->pCurGroup : nullptr; }
  player* ByNumber(int n) {
    for (player* p = m.PlayerHead; p; p = p->next)
      if (p->number == n) return p;
    return nullptr;
  }
  DeskItem* Desk(int n) { return r->DeskByNumber(n); }
  // One stored field of player `number`'s round-1 record.
  DbValue Stored(int number, const char* column) {
    DbValue v;
    db.QueryValue(std::string("SELECT [") + column +
                      "] FROM Rival WHERE [Bout]=1 AND [playid]=(SELECT id FROM achievement WHERE [number]=?)",
                  {number}, v);
    return v;
  }
  int StoredInt(int number, const char* column) { return Stored(number, column).AsInt(-99); }
  double StoredReal(int number, const char* column) { return Stored(number, column).AsDouble(-99); }
  // Makes the open file refuse every write, as a file turned read-only
  // under the program would.
  void MakeReadOnly() { ASSERT_TRUE(db.ExecuteSql("PRAGMA query_only=1")); }

  me::fixture::EntrantsSpec entrants;  // teams and team records of the next Build
  CDateBise db;
  CMainDataSever m;
  std::unique_ptr<CArrangPlay> r;
  std::string path;
  std::vector<int> ids;
};

}  // namespace board_test
