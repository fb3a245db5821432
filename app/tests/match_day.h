#pragma once
// Match day the way an organiser walks it: a competition made by the
// program's own wizard from the start page, entrants, numbering, the match
// and its rounds, all through the frame's views and dialogs by object name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "bars_support.h"
#include "bout_sele_view.h"
#include "elim_edit_view.h"
#include "datastore/Connection.h"
#include "engine/ArrangedDig.h"
#include "engine/ScoreSum.h"
#include "eventsetup/ResultsInput.h"
#include "library_engines.h"
#include "match_creation.h"
#include "name_list_view.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/BracketEditor.h"
#include "pairboard/EliminateEditDoc.h"
#include "pairboard/IntegralView.h"
#include "platform/strings.h"
#include "rosterimport/Wizard.h"
#include "start_view.h"

namespace md {

using bars::Settle;

// Acts on modal dialogs by object name (or class name) for as long as it lives: a handler
// runs on every dialog of its name that shows (it must close it); a dialog
// nobody expects is recorded and rejected, so a test never hangs on one.
class Dialogs {
 public:
  Dialogs() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  void On(const QString& name, std::function<void(QDialog*)> act) { acts_[name] = std::move(act); }
  void Off(const QString& name) { acts_.erase(name); }
  std::vector<std::string> unexpected;

 private:
  void Tick() {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || busy_.count(d)) return;
    // The wait dialog of a background job and the pairing's progress close
    // by themselves.
    if (d->objectName() == "CWairStaticDlog" || dynamic_cast<CArrangedDig*>(d)) return;
    auto it = acts_.find(d->objectName());
    if (it == acts_.end()) it = acts_.find(QString::fromLatin1(d->metaObject()->className()));
    busy_.insert(d);
    // Run outside the timer's own call: a timer does not fire again while
    // its slot runs, and a handler may open further dialogs.
    std::function<void(QDialog*)> act;
    if (it != acts_.end()) act = it->second;  // the handler may replace itself
    QPointer<QDialog> guard(d);
    QTimer::singleShot(0, [this, guard, d, act] {
      if (guard) {
        if (act) {
          act(guard);
        } else {
          unexpected.push_back(std::string(guard->metaObject()->className()) + " " +
                               guard->objectName().toStdString() + " \"" + guard->windowTitle().toStdString() + "\"");
          guard->reject();
        }
      }
      busy_.erase(d);
    });
  }
  QTimer timer_;
  std::map<QString, std::function<void(QDialog*)>> acts_;
  std::set<QDialog*> busy_;
};

template <class W>
W* Ctl(QWidget* parent, const QString& name) {
  W* w = parent->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}
inline void Press(QWidget* parent, const QString& name) {
  if (auto* b = Ctl<QAbstractButton>(parent, name)) b->click();
}

// The competition file's bytes, to tell that a command refused or cancelled
// left it exactly as it was.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One number from the competition file, read by SQLite itself.
inline int FileCount(const std::string& file, const std::string& sql, int bind = 0) {
  sqlite3* db = nullptr;
  int out = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int(st, 1, bind);
      if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

struct Entrant {
  std::string name;
  std::string unit;
  std::string title = {};
};

// A workbook of name and unit columns, as organisers keep their entry lists.
inline std::string Workbook(const std::string& folder, const std::vector<Entrant>& rows) {
  const std::string book = pf::JoinPath(folder, "名单.xlsx");
  lxw_workbook* wb = workbook_new(book.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
  for (size_t r = 0; r < rows.size(); ++r) {
    worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, rows[r].name.c_str(), nullptr);
    worksheet_write_string(ws, static_cast<lxw_row_t>(r), 1, rows[r].unit.c_str(), nullptr);
    // The title in the import's default title column (5).
    if (!rows[r].title.empty()) worksheet_write_string(ws, static_cast<lxw_row_t>(r), 4, rows[r].title.c_str(), nullptr);
  }
  workbook_close(wb);
  return book;
}

class MatchDayTest : public bars::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    SetMatchEngines(CreateLibraryEngines());
    SetPointsPairers(nullptr);
    dialogs = std::make_unique<Dialogs>();
  }
  void TearDown() override {
    if (dialogs) {
      EXPECT_TRUE(dialogs->unexpected.empty()) << Joined(dialogs->unexpected);
    }
    dialogs.reset();
    SetMatchEngines(nullptr);
    SetPointsPairers(nullptr);
    BarsTest::TearDown();
  }
  static std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
  }

  // The start page's "new competition" through its wizard; `page` may act
  // on each page before the wizard moves on (the wizard and the page id).
  void NewCompetition(const std::string& title, std::function<void(QWizard*, int)> page = {}) {
    Frame();
    Settle(20);
    bool finished = false;
    dialogs->On("CNewCompete_Sheet", [&](QDialog* d) {
      auto* w = qobject_cast<QWizard*>(d);
      QWidget* p0 = w->currentPage();
      Ctl<QLineEdit>(p0, "ctl1011")->setText(QString::fromStdString(title));
      Ctl<QLineEdit>(p0, "ctl1012")->setText(QString::fromStdString(dat));
      Ctl<QLineEdit>(p0, "ctl1044")->setText("棋协");
      Ctl<QLineEdit>(p0, "ctl1017")->setText("张三");
      Ctl<QLineEdit>(p0, "ctl1238")->setText("010-1");
      for (int guard = 0; guard < 12; ++guard) {
        if (page) page(w, w->currentId());
        if (w->nextId() == -1) break;
        const int was = w->currentId();
        w->next();
        if (w->currentId() == was) {
          ADD_FAILURE() << "the wizard stayed on page " << was << ": " << pf::test::Ui()->LastText();
          w->reject();
          return;
        }
      }
      w->button(QWizard::FinishButton)->click();
      finished = true;
    });
    Ctl<QPushButton>(Frame().RightPane(), "ctl1003")->click();
    dialogs->Off("CNewCompete_Sheet");
    Settle(150);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(svc.HasCompetition()) << pf::test::Ui()->LastText();
    path = svc.FilePath();
  }

  // A competition of one fixed-board team group of `boards` boards over
  // `rounds` rounds, its members imported (four teams of `boards`, "团队1"
  // to "团队4"), and the match created. With `kind` 2 the group is a card
  // team group (扑克升级), whose teams are pairs: `boards` must be 2.
  // `more` acts on each page of the wizard after that.
  void TeamEvent(const std::string& title, int boards, int rounds, std::function<void(QWizard*, int)> more = {},
                 int kind = 1) {
    NewCompetition(title, [boards, rounds, more, kind](QWizard* w, int id) {
      if (more) more(w, id);
      QWidget* page = w->currentPage();
      auto* team = page->findChild<QCheckBox*>("ctl1092");
      if (!team || team->isHidden()) return;
      if (!team->isChecked()) team->click();
      Ctl<QComboBox>(page, "ctl1091")->setCurrentIndex(kind);
      // A card team's pair is fixed (the field is read-only).
      if (kind == 1) Ctl<QLineEdit>(page, "ctl1039")->setText(QString::number(boards));
      Ctl<QLineEdit>(page, "ctl1014")->setText(QString::number(rounds));
    });
    ASSERT_EQ(Group()->ToopType, kind);
    // A card group's count is the team ranking's counted members.
    if (kind == 1) ASSERT_EQ(Group()->iThs, boards);
    else ASSERT_EQ(boards, 2);
    ASSERT_EQ(Frame().RightPaneKind(), PaneKind::TroopList);
    std::vector<Entrant> members;
    for (int t = 1; t <= 4; ++t)
      for (int b = 1; b <= boards; ++b)
        members.push_back({"队员" + std::to_string(t) + std::to_string(b), "团队" + std::to_string(t)});
    Import(members);
    ASSERT_EQ(Dm()->TroopSum, 4);
    CreateMatch(0);
    ASSERT_NE(Rounds(), nullptr);
  }

  // Moves the board's mouse onto desk `d`'s first seat, as before a command
  // of its context menu.
  static void PointAt(CIntegralView* board, DeskItem* d) {
    CArrangPlay& r = board->Renderer();
    const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &move);
  }

  CNameListView* Roster() { return qobject_cast<CNameListView*>(Frame().RightPane()); }
  CBoutSeleView* Rounds() { return qobject_cast<CBoutSeleView*>(Frame().RightPane()); }
  QPushButton* Panel(const char* id) { return Ctl<QPushButton>(Rounds()->Panel(), id); }

  // The knockout on show: its document, its canvas, and the match of round
  // `round` (1-based) at table `table`.
  CEliminateEditDoc* Doc() {
    auto* view = qobject_cast<CElimEditView*>(Frame().RightPane());
    return view ? view->Document() : nullptr;
  }
  EliminateEditView* Canvas() {
    auto* editor = Frame().RightPane()->findChild<CEliminateEditor*>();
    return editor ? editor->Canvas() : nullptr;
  }
  CDiskBox* Match(int round, int table) {
    for (const RoundsDat& r : Doc()->m_RoundsList)
      if (r.round == round - 1)
        for (CDiskBox* d : Doc()->RoundMatches(r))
          if (!d->bHidden && d->on == table) return d;
    return nullptr;
  }

  // "添加" on the roster: one editor per entrant, the next one cancelled.
  void AddByHand(const std::vector<Entrant>& entrants) {
    size_t next = 0;
    dialogs->On("CPlayEdit", [&](QDialog* d) {
      if (next >= entrants.size()) {
        Press(d, "2");
        return;
      }
      const Entrant& e = entrants[next++];
      Ctl<QLineEdit>(d, "1042")->setText(QString::fromStdString(e.name));
      for (const char* unit : {"1044", "3084"})
        if (auto* c = d->findChild<QComboBox*>(unit); c && !c->isHidden()) c->setCurrentText(QString::fromStdString(e.unit));
      Press(d, "1");
      if (d->isVisible()) {
        ADD_FAILURE() << "the editor refused " << e.name << ": " << pf::test::Ui()->LastText();
        d->reject();
      }
    });
    Ctl<QPushButton>(Roster(), "addButton")->click();
    dialogs->Off("CPlayEdit");
    Settle(20);
    EXPECT_EQ(next, entrants.size());
  }

  // "批量导入" on the roster from a workbook.
  void Import(const std::vector<Entrant>& entrants, bool titles = false) {
    const std::string book = Workbook(pf::test::MakeTempDir("book"), entrants);
    es::SetOpenFileDialogHook([book](const es::OpenFileRequest&, std::string& chosen) {
      chosen = book;
      return true;
    });
    bool drove = false;
    dialogs->On("CRosterImport_Sheet", [&](QDialog* d) {
      auto* s = qobject_cast<CRosterImport_Sheet*>(d);
      s->findChild<QListWidget*>("sourceList")->setCurrentRow(3);
      s->next();
      if (titles) s->Step4()->findChild<QCheckBox*>("titleCheck")->setChecked(true);
      s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
      s->next();
      for (int i = 0; i < 1000 && !s->Step5()->isComplete(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      drove = true;
      s->button(QWizard::FinishButton)->click();
    });
    QPushButton* import = Ctl<QPushButton>(Frame().RightPane(), "importButton");
    ASSERT_TRUE(import->isEnabled());
    import->click();
    dialogs->Off("CRosterImport_Sheet");
    es::SetOpenFileDialogHook(nullptr);
    Settle(20);
    ASSERT_TRUE(drove);
  }

  // "创建比赛": the system by its radio, `more` on the page before finish.
  void CreateMatch(int system, std::function<void(QWizard*)> more = {}) {
    bool shown = false;
    dialogs->On("CreateGameSheet", [&](QDialog* d) {
      auto* w = qobject_cast<QWizard*>(d);
      shown = true;
      Press(w, QString("system%1").arg(system));
      if (more) more(w);
      w->button(QWizard::FinishButton)->click();
    });
    // The question whether to publish the new match: not now.
    pf::test::Ui()->SetNextAnswer(IDNO);
    QPushButton* create = Ctl<QPushButton>(Frame().RightPane(), "createMatchButton");
    ASSERT_TRUE(create->isEnabled());
    create->click();
    dialogs->Off("CreateGameSheet");
    Settle(150);
    ASSERT_TRUE(shown);
    pf::test::Ui()->Clear();
  }

  // "创建新一轮": the scheme dialog confirmed as it is offered, `before`
  // acting on it first.
  void NewRound(std::function<void(QDialog*)> before = {}) {
    bool shown = false;
    dialogs->On("CSeleArrangDlg", [&](QDialog* d) {
      shown = true;
      if (before) before(d);
      Press(d, "1");
      if (d->isVisible()) {
        ADD_FAILURE() << "the scheme dialog refused: " << pf::test::Ui()->LastText();
        d->reject();
      }
    });
    Panel("1070")->click();
    dialogs->Off("CSeleArrangDlg");
    Settle(30);
    EXPECT_TRUE(shown) << pf::test::Ui()->LastText();
  }

  // ---- the results grid (快速登分, "3013") ----
  // What drives an open grid: the dialog, its table of rows.
  using GridAct = std::function<void(CResultsInput*, QTableView*)>;
  // A handler of the grid: its window made active, `act` run on it. A grid
  // `act` leaves open (确认 refused, say) is cancelled, so that no test
  // waits on it.
  static std::function<void(QDialog*)> OnGrid(GridAct act) {
    return [act](QDialog* d) {
      d->activateWindow();
      Settle(10);
      act(qobject_cast<CResultsInput*>(d), Ctl<QTableView>(d, "1040"));
      if (d->isVisible()) d->reject();
    };
  }
  // Row `row` given a result by the grid's hot keys: F3 its first side
  // wins, F4 loses, F5 draws. In a card group the same outcome is typed as
  // the two sides' levels (7 : 5, 5 : 7, 6 : 6), and a side alone is
  // declared the winner.
  static void GridKey(CResultsInput* dlg, QTableView* grid, int row, Qt::Key key) {
    const CResultsInputGridRow& R = dlg->Rows().Rows()[size_t(row)];
    if (!dlg->Rows().IsCard()) {
      grid->setCurrentIndex(grid->model()->index(row, 0));
      QTest::keyClick(dlg->windowHandle(), key);
      return;
    }
    const char first = key == Qt::Key_F3 ? '7' : key == Qt::Key_F4 ? '5' : '6';
    const char second = key == Qt::Key_F3 ? '5' : key == Qt::Key_F4 ? '7' : '6';
    for (int side = 0; side < 2; ++side) {
      if (!(side ? R.pSecond : R.pFirst)) continue;
      const bool alone = !(side ? R.pFirst : R.pSecond);
      grid->setCurrentIndex(grid->model()->index(row, dlg->Rows().LevelColumn(side)));
      QTest::keyClick(dlg->windowHandle(), alone ? 'S' : side ? second : first);
    }
  }
  // `open` (a button of the pane, a command) with the grid it opens driven
  // by `act`. True when the grid showed.
  bool InGrid(const std::function<void()>& open, GridAct act) {
    bool shown = false;
    dialogs->On("3013", OnGrid([&shown, act](CResultsInput* dlg, QTableView* grid) {
      shown = true;
      act(dlg, grid);
    }));
    open();
    dialogs->Off("3013");
    Settle(30);
    return shown;
  }
  // The grid of the pane's button `button` (快速登分 of a round, 录入成绩 of
  // a knockout).
  bool InGrid(const QString& button, GridAct act) {
    return InGrid([&] { Ctl<QPushButton>(Frame().RightPane(), button)->click(); }, std::move(act));
  }

  // The seated, unfinished tables of the round in the quick grid, each given
  // a result by the grid's hot keys (F3 first side wins, F4 loses, F5 draw),
  // `keys` cycling over the tables; then 确认.
  void QuickResults(const std::vector<Qt::Key>& keys = {Qt::Key_F3, Qt::Key_F5, Qt::Key_F4},
                    const QString& button = "1106") {
    EXPECT_TRUE(InGrid(button, [&](CResultsInput* dlg, QTableView* grid) {
      const auto& rows = dlg->Rows().Rows();
      size_t k = 0;
      for (int r = 0; r < int(rows.size()); ++r) {
        if (dlg->Rows().IsTeamMatchRow(r)) continue;
        // A bye wins its table.
        const bool bye = !rows[size_t(r)].pFirst || !rows[size_t(r)].pSecond;
        GridKey(dlg, grid, r, bye ? Qt::Key_F3 : keys[k++ % keys.size()]);
      }
      Press(dlg, "1");
      EXPECT_FALSE(dlg->isVisible()) << "确认 refused: " << pf::test::Ui()->LastText();
    }));
  }

  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(-999);
  }

  // The commits of the competition's connection while `act` runs.
  int Commits(const std::function<void()>& act) {
    int n = 0;
    sqlite3* h = Dm()->pDateBise->pConn->Handle();
    sqlite3_commit_hook(h, [](void* c) { return ++*static_cast<int*>(c), 0; }, &n);
    act();
    sqlite3_commit_hook(h, nullptr, nullptr);
    return n;
  }

  // Runs `act` in a forked copy of this program killed before its statement
  // 1, 2, ... until one copy runs it to its end; after each, `check` looks at
  // the file (`finished`: that copy was not killed). `act` must not draw: a
  // forked copy has none of the drawing threads. The number killed.
  int KillAtEachStatement(const std::function<void()>& act, const std::function<void(bool finished)>& check) {
    bool finished = false;
    int killed = 0;
    for (int step = 1; step < 500 && !finished; ++step) {
      const pid_t child = fork();
      if (child < 0) {
        ADD_FAILURE() << "no fork";
        return killed;
      }
      if (child == 0) {
        int n = 0;
        DbConnection::SetFaultHook([&](const std::string&) {
          if (++n == step) _exit(3);
          return 0;
        });
        act();
        _exit(0);
      }
      int status = 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
          kill(child, SIGKILL);
          waitpid(child, &status, 0);
          ADD_FAILURE() << "the change did not end at step " << step;
          return killed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!WIFEXITED(status)) {
        ADD_FAILURE() << "the copy ended by a signal at step " << step;
        return killed;
      }
      finished = WEXITSTATUS(status) == 0;
      if (!finished) ++killed;
      SCOPED_TRACE("killed before statement " + std::to_string(step));
      check(finished);
    }
    EXPECT_TRUE(finished);
    return killed;
  }

  // Points and place of every entrant by start number, as the open
  // competition holds them.
  static std::map<int, std::pair<float, int>> Standings(player* list) {
    std::map<int, std::pair<float, int>> out;
    for (player* p = list; p; p = p->next) out[p->number] = {p->integral, p->compositor};
    return out;
  }
  // The same, computed afresh from the file on a data manager of its own.
  std::map<int, std::pair<float, int>> FreshStandings() {
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    CMainDataSever dm;
    dm.SetDateBise(&db);
    fGroup* g = dm.pSysParameter ? dm.pSysParameter->pCurGroup : nullptr;
    std::map<int, std::pair<float, int>> out;
    if (!g) return out;
    const bool team = g->ToopType == 1 || g->ToopType == 2;
    player* list = team ? dm.TroopHead : dm.PlayerHead;
    CScoreSum(&dm).BeginSum(list, dm.CurBout, static_cast<BYTE>(g->doneBout + 1), g, dm.DpFormHead,
                            team ? dm.PlayerHead : nullptr);
    out = Standings(list);
    dm.Deldata();
    db.CloseMDB(true);
    return out;
  }

  std::unique_ptr<Dialogs> dialogs;
  std::string path;
};

inline std::vector<Entrant> Players(int n, int units, int from = 1) {
  std::vector<Entrant> out;
  for (int i = from; i < from + n; ++i)
    out.push_back({"选手" + std::to_string(i), "队" + std::to_string((i - 1) % units + 1)});
  return out;
}

}  // namespace md
