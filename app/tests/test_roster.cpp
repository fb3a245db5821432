// The individual roster and the creation of the match, on competition files
// made in the test's data folder and checked through SQLite.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QWizard>
#include <algorithm>
#include <filesystem>
#include <set>

#include "bars_support.h"
#include "eventsetup/ConteTimeSet.h"
#include "help_captions.h"
#include "helpers.h"
#include "library_engines.h"
#include "lots/BallotFrame.h"
#include "lots/BalotShow.h"
#include "lots/Board.h"
#include "match_creation.h"
#include "matchedit/DataViwe.h"
#include "pairboard/EliminateEditDoc.h"
#include "name_list_view.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "roster_dialogs.h"

namespace {

using bars::Settle;

// A round robin by the circle method, and a knockout that seats by number:
// stand-ins for the engines the program gets later.
class ScriptedEngines : public MatchEngines {
 public:
  bool HasCycle() const override { return true; }
  // An odd list is padded with a null entry, the first place stays fixed and the others turn one
  // step per round, then place t meets place n-1-t. With five entrants round 1 gives 1-bye, 2-5,
  // 3-4 and round 2 gives 1-5, bye-4, 2-3. Every player must already have a CurRival.
  bool CycleRound(player* list, int round, int) override {
    std::vector<player*> v;
    for (player* p = list; p; p = p->next) v.push_back(p);
    if (v.size() % 2) v.push_back(nullptr);
    const int n = static_cast<int>(v.size());
    std::vector<player*> rot(v);
    for (int r = 1; r < round; ++r) std::rotate(rot.begin() + 1, rot.end() - 1, rot.end());
    for (int t = 0; t < n / 2; ++t) {
      player* a = rot[t];
      player* b = rot[n - 1 - t];
      for (int side = 0; side < 2; ++side) {
        player* p = side ? b : a;
        if (!p) continue;
        Rival* x = p->CurRival;
        x->Seat = t + 1;
        x->order = static_cast<short>(side);
        // The flag is 0 when somebody sits opposite and 1 for the entrant paired with the null
        // entry, which is how the tests below recognise a bye.
        x->rival = (side ? a : b) ? 0 : 1;
      }
    }
    ++cycleRounds;
    return true;
  }
  bool HasEliminate() const override { return true; }
  // Neighbours in the list share a table: entrants 1 and 2 get Seat 1 with order 0 and 1, and a
  // fifth entrant sits alone at Seat 3 with order 0.
  bool Eliminate(player* list) override {
    int i = 0;
    for (player* p = list; p; p = p->next, ++i) {
      p->CurRival->Seat = i / 2 + 1;
      p->CurRival->order = static_cast<short>(i % 2);
    }
    return true;
  }
  bool HasHowell() const override { return true; }
  // Returns howellRounds, which stays 0 unless a test sets it, so by default the engine reports
  // that there is no round to play.
  int HowellPrepare(player*, int, std::string&) override { return howellRounds; }
  int cycleRounds = 0;
  int howellRounds = 0;
};

// Each test calls Make() or opens a file of its own before it touches View(), Group() or the
// database helpers, since these work on the competition that is open. Column() and Scalar() read
// the file while ByNumber() reads the list in memory, so a test can check both sides of a change.
class RosterTest : public bars::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    path = pf::JoinPath(dat, "roster.kvex");
  }
  // The view was given the fixture's data manager, so it is destroyed before the base class tears
  // down. Resetting the engines keeps a scripted set from reaching the next test.
  void TearDown() override {
    view.reset();
    SetMatchEngines(nullptr);
    BarsTest::TearDown();
  }

  // A competition whose current group (index 0) has `n` entrants; further
  // groups get `others` entrants each.
  void Make(int n, std::vector<me::fixture::GroupSpec> groups = {}, int others = 0) {
    if (groups.empty()) {
      me::fixture::GroupSpec g;
      g.doneBout = -1;
      groups.push_back(g);
    }
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = groups;
    spec.perGroup = [&](CDateBise& d, int index, int id) {
      me::fixture::EntrantsSpec e;
      e.players = index == 0 ? n : others;
      // An empty group is a valid request here, so it reports success without asking AddEntrants,
      // whose empty result would count as a failure.
      if (e.players == 0) return true;
      return !me::fixture::AddEntrants(d, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    // The building connection is closed before the program opens the same file.
    db.CloseMDB(true);
    ASSERT_TRUE(Open(path));
  }
  // The view is made at the first call, so a test can install engines or change the group
  // beforehand. The reference is good until view is reset; the next call then makes a new view.
  CNameListView& View() {
    if (!view) {
      view = std::make_unique<CNameListView>();
      view->SetDataManager(Dm());
      view->OnInitialUpdate();
      view->resize(1200, 600);
    }
    return *view;
  }
  // Rows are counted in the order shown, not by start number: after a descending sort of six
  // entrants, row 2 is number 4. The old selection is dropped first, because the Select flag by
  // itself only adds rows.
  void Select(std::initializer_list<int> rows) {
    auto* sel = View().List()->selectionModel();
    sel->clearSelection();
    for (int r : rows)
      sel->select(View().Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // One column of the entrants of a group, by number.
  std::vector<std::string> Column(const std::string& col, int groupId) {
    std::vector<std::string> out;
    DbRecordset rs;
    // iType=0 leaves out the team records, which share the table with iType=1, and entrants marked
    // as deleted are skipped. The column name is pasted in because SQL can bind values but not
    // identifiers.
    Dm()->pDateBise->ExctSql("SELECT [" + col + "] FROM achievement WHERE [Group]=? AND iType=0 AND "
                             "(isDel IS NULL OR isDel=0) ORDER BY number",
                             {groupId}, rs);
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
      out.push_back(rs.Value(0).AsString());
    return out;
  }
  // Reads one number straight from the database, so that a test checks what was stored and not the
  // objects in memory.
  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(0);
  }
  // Looks the number up anew on each call. After a swap, a deletion or a draw the same number may
  // belong to another record, so tests that follow one person keep the pointer or the id instead.
  player* ByNumber(int n) {
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->number == n) return p;
    return nullptr;
  }

  std::string path;
  std::unique_ptr<CNameListView> view;
};

// ---- texts and sorting, on records alone ----

TEST(NameListModel, CellTexts) {
  // One player and one group go through the whole table, so each case builds on the ones before it
  // and their order matters. The eventType of 1 set for column 11 stays in force, and column 15
  // reads "0" only as long as no Rival has been appended.
  fGroup g;
  g.BpType = 0;
  g.Match.eventType = 2;
  player p;
  p.K = 20;
  struct Case {
    std::function<void(player&, fGroup&)> set;
    int column;
    std::string text;
  } cases[] = {
      {[](player& p, fGroup&) { p.sex = 1; }, 3, "男"},
      {[](player& p, fGroup&) { p.sex = 0; }, 3, "女"},
      {[](player& p, fGroup&) { p.bSeeds = 1; }, 4, "是"},
      {[](player& p, fGroup&) { p.bTroop = 0; }, 5, "否"},
      {[](player& p, fGroup&) { p.bCompos = 1; p.CompH = true; }, 7, "不参于"},
      {[](player& p, fGroup&) { p.bCompos = 0; p.CompH = true; }, 7, "置首"},
      {[](player& p, fGroup&) { p.CompH = false; }, 7, ""},
      {[](player& p, fGroup&) {}, 11, "20"},
      {[](player&, fGroup& g) { g.Match.eventType = 1; }, 11, ""},
      {[](player&, fGroup&) {}, 15, "0"},
      {[](player& p, fGroup&) { p.summation = 3.5f; }, 22, "3.50"},
      {[](player& p, fGroup&) {
         auto* r = new Rival;
         r->integral = 2;
         r->score = 1.5f;
         p.AppendRival(r);
       }, 15, "3.5"},
      {[](player& p, fGroup& g) { g.BpType = 2; p.integral = 7; }, 15, "7"},
      // The rating calculation in two decimals.
      {[](player& p, fGroup&) { p.Dp = -97.6001f; }, 29, "-97.60"},
      {[](player& p, fGroup&) { p.WeC = -0.0703125f; }, 34, "-0.07"},
      {[](player& p, fGroup&) { p.Ra = 1612.345f; }, 28, "1612.35"},
      {[](player& p, fGroup&) { p.We = 2.5f; }, 32, "2.50"},
      {[](player& p, fGroup&) { p.DR = 12.004f; }, 35, "12.00"},
  };
  // Column 15 adds integral and score of the appended round, 2 + 1.5 = "3.5", and turns to the
  // player's own integral, "7", once BpType is 2. The float nearest to 1612.345 lies slightly
  // below it, at about 1612.34497, so the expected "1612.35" asks for more than a plain cut to two
  // decimals.
  for (const Case& c : cases) {
    c.set(p, g);
    EXPECT_EQ(CNameListModel::CellText(&p, c.column, &g), c.text) << "column " << c.column;
  }
  EXPECT_EQ(CNameListModel::Captions(&g).size(), 37u);
  EXPECT_EQ(CNameListModel::Captions(&g)[15], "积分");
  // The caption of column 15 depends on the group's jusum setting, so captions have to be asked
  // for again when that changes.
  g.jusum = 1;
  EXPECT_EQ(CNameListModel::Captions(&g)[15], "场分");
}

// Owns its players and links them into the kind of prev/next list the model is filled from. The
// records must outlive the model's use of them, since the model hands back plain pointers.
struct Entrants {
  std::vector<std::unique_ptr<player>> v;
  player* head = nullptr;
  player* Add(int number, const std::string& name) {
    v.push_back(std::make_unique<player>());
    player* p = v.back().get();
    p->number = number;
    p->name = name;
    if (v.size() > 1) {
      v[v.size() - 2]->next = p;
      p->prev = v[v.size() - 2].get();
    } else {
      head = p;
    }
    return p;
  }
  // The links are cut before the vector destroys the records, so that no player going away can
  // reach a neighbour through next or prev.
  ~Entrants() {
    for (auto& p : v) p->next = p->prev = nullptr;
  }
};

std::vector<int> Numbers(const CNameListModel& m) {
  std::vector<int> out;
  for (player* p : m.Rows()) out.push_back(p->number);
  return out;
}

TEST(NameListModel, SortsByEachKindOfColumn) {
  Entrants e;
  fGroup g;
  e.Add(1, "bob")->IDNumber = "not-an-id";
  e.Add(2, "Alice")->IDNumber = "11010519900101001X";  // wrong check character
  e.Add(3, "张三")->IDNumber = "110105199001010010";
  e.Add(4, "李四")->IDNumber = "110105198501010012";
  e.Add(5, "carl")->IDNumber = "ABC";
  CNameListModel m;
  m.SetGroup(&g);
  m.Fill(e.head);
  // Valid identity numbers first, by birth date; then the rest as text.
  const bool valid3 = IsValidIdCard("110105199001010010"), valid4 = IsValidIdCard("110105198501010012");
  // The expected order rests on these two numbers passing the check and on the one ending in X
  // failing it, so the samples are tested before the sort is.
  ASSERT_TRUE(valid3 && valid4);
  ASSERT_FALSE(IsValidIdCard("11010519900101001X"));
  m.Sort(8, true);
  // Entrant 4 was born in 1985 and entrant 3 in 1990. The remaining texts follow by character:
  // "1101..." of 2, "ABC" of 5, "not-an-id" of 1.
  EXPECT_EQ(Numbers(m), (std::vector<int>{4, 3, 2, 5, 1}));
  // Names: ASCII case ignored, Chinese in GBK (pinyin) order after Latin.
  m.Sort(1, true);
  EXPECT_EQ(Numbers(m), (std::vector<int>{2, 1, 5, 4, 3}));
  m.Sort(1, false);
  EXPECT_EQ(Numbers(m), (std::vector<int>{3, 4, 5, 1, 2}));
  // Before the match no one has a round: the order stays.
  m.Sort(0, true);
  m.Sort(15, true);
  // Nobody has a round, so the five compare equal in column 15 and the order made by the sort on
  // column 0 has to survive.
  EXPECT_EQ(Numbers(m), (std::vector<int>{1, 2, 3, 4, 5}));
  // Floats, and column 15 by the value it shows.
  e.v[0]->IRating = 1500;
  e.v[1]->IRating = 1200;
  e.v[2]->IRating = 1800;
  m.Sort(10, true);
  // Entrants 4 and 5 have no rating set and come first, still in their earlier order; then follow
  // 1200, 1500 and 1800.
  EXPECT_EQ(Numbers(m), (std::vector<int>{4, 5, 2, 1, 3}));
  auto* r = new Rival;
  r->integral = 1;
  r->score = 2;
  e.v[4]->AppendRival(r);
  m.Sort(0, true);
  m.Sort(15, false);
  // Entrant 5 shows 1 + 2 = 3 and leads. The four equal ones stay in the order 1 to 4, so a
  // descending sort must not turn ties round.
  EXPECT_EQ(Numbers(m), (std::vector<int>{5, 1, 2, 3, 4}));
}

TEST(CreateGameCounts, RoundsAndOfferedSystems) {
  // The bracket is the smallest power of two that holds the entrants: 17 need 32 places, so k is 5
  // and 15 places are byes. A single cycle takes n-1 rounds for an even n and n for an odd one, 29
  // for 30 and 31 for 31, and a double cycle twice that. The rows with 30 and 31 entrants lie on
  // either side of the limit for the single cycle.
  struct Case {
    int entrants;
    bool team;
    int k, byes, single, dbl;
    bool singleOffered, doubleOffered, knockout;
  } cases[] = {
      {16, false, 4, 0, 15, 30, true, false, true},
      {17, false, 5, 15, 17, 34, true, false, true},
      {15, false, 4, 1, 15, 30, true, false, true},
      {30, false, 5, 2, 29, 58, true, false, true},
      {31, false, 5, 1, 31, 62, false, false, true},
      {8, false, 3, 0, 7, 14, true, true, true},
      {8, true, 3, 0, 7, 14, true, true, false},
      {65, false, 7, 63, 65, 130, false, false, false},
  };
  for (const Case& c : cases) {
    const CreateGameCounts n = CreateGameCounts::For(c.entrants, c.team);
    EXPECT_EQ(n.k, c.k) << c.entrants;
    EXPECT_EQ(n.size - c.entrants, c.byes) << c.entrants;
    EXPECT_EQ(n.RoundsFor(1), c.single) << c.entrants;
    EXPECT_EQ(n.RoundsFor(2), c.dbl) << c.entrants;
    EXPECT_EQ(n.singleOffered, c.singleOffered) << c.entrants;
    EXPECT_EQ(n.doubleOffered, c.doubleOffered) << c.entrants;
    EXPECT_EQ(n.knockoutOffered, c.knockout) << c.entrants;
    // The page greys what is not offered.
    ScriptedEngines eng;
    // The scripted engines offer round robin and knockout, so a greyed button here comes from the
    // number of entrants or the team flag and not from an absent engine.
    CCreateGamePag page(c.entrants, 2, 0, c.team, eng);
    EXPECT_EQ(page.findChild<QRadioButton*>("system1")->isEnabled(), c.singleOffered);
    EXPECT_EQ(page.findChild<QRadioButton*>("system2")->isEnabled(), c.doubleOffered);
    EXPECT_EQ(page.findChild<QRadioButton*>("system3")->isEnabled(), c.knockout);
  }
  // Without the round-robin and knockout engines only the points system is open.
  MatchEngines base;
  CCreateGamePag page(8, 1, 0, false, base);
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(page.findChild<QRadioButton*>(QString("system%1").arg(i))->isEnabled());
  EXPECT_TRUE(page.findChild<QRadioButton*>("system0")->isChecked());
}

// ---- the view on a file ----

TEST_F(RosterTest, HeaderClicksSortAscendingThenDescending) {
  Make(6);
  CNameListView& v = View();
  v.OnSortColumn(0);
  EXPECT_TRUE(v.Header().GetSortAscending());
  EXPECT_EQ(v.Model()->At(0)->number, 1);
  v.OnSortColumn(0);
  EXPECT_FALSE(v.Header().GetSortAscending());
  EXPECT_EQ(v.Model()->At(0)->number, 6);
  // Changing to another column starts ascending again and does not take over the descending state
  // of the last one.
  v.OnSortColumn(1);
  EXPECT_TRUE(v.Header().GetSortAscending());
  EXPECT_EQ(v.Header().GetSortColumn(), 1);
}

// "查找(&F)" from the list's menu: from the selected row down, round once
// from the top, each row found selected; nothing matching selects nothing.
TEST_F(RosterTest, FindSelectsEachMatchingRowInTurn) {
  Make(12);
  CNameListView& v = View();
  Select({2});
  // Selecting rows through the selection model does not move the current index, so the two are set
  // to the same row before the search starts.
  v.List()->setCurrentIndex(v.Model()->index(2, 0));
  std::unique_ptr<QMenu> menu(v.BuildContextMenu());
  ASSERT_NE(menu, nullptr);
  auto* find = menu->findChild<QAction*>("32822");
  ASSERT_NE(find, nullptr);
  find->trigger();
  // QPointer turns null when the dialog is destroyed, which the last check of this test relies on.
  QPointer<CFindDialog> d = v.FindDialog();
  ASSERT_NE(d, nullptr);
  v.OnFindInView();  // one at a time
  EXPECT_EQ(v.FindDialog(), d);
  d->findChild<QLineEdit*>("findWhat")->setText("选手1");
  std::vector<int> found;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(d->OnFindNext());
    ASSERT_EQ(v.SelectedRows().size(), 1u);
    found.push_back(v.Model()->At(v.SelectedRows().front())->number);
  }
  // The text matches numbers 1, 10, 11 and 12. Starting from number 3, the search meets 10, 11 and
  // 12, goes round to 1 and comes back to 10.
  EXPECT_EQ(found, (std::vector<int>{10, 11, 12, 1, 10}));
  d->findChild<QCheckBox*>("wholeWord")->setChecked(true);
  // With whole words required, 11 and 12 no longer match, so the search passes them and goes round
  // from 10 to 1.
  EXPECT_TRUE(d->OnFindNext());
  EXPECT_EQ(v.Model()->At(v.SelectedRows().front())->number, 1);
  d->findChild<QLineEdit*>("findWhat")->setText("没有这个人");
  pf::test::Ui()->Clear();
  EXPECT_FALSE(d->OnFindNext());
  EXPECT_TRUE(v.SelectedRows().empty());
  // and says so
  EXPECT_EQ(pf::test::Ui()->LastText(), "找不到“没有这个人”。");
  menu.reset();
  view.reset();  // the dialog goes with its view
  EXPECT_EQ(d, nullptr);
}

TEST_F(RosterTest, ButtonsFollowTheGroupsState) {
  Make(6);
  CNameListView& v = View();
  auto on = [&](const char* n) { return v.findChild<QPushButton*>(n)->isEnabled(); };
  fGroup* g = Group();
  // Before creation everything is open. A created points group still takes late entrants but loses
  // the delete button, a created group with BpType 1 loses the add button too, and an ended or
  // locked group loses all four. The caption follows doneBout alone: below 0 it offers to create,
  // from 0 on to clear.
  struct Case {
    int BpType, doneBout, BoutExit, lock;
    bool add, del, edit, create;
    const char* caption;
  } cases[] = {
      {0, -1, 0, 0, true, true, true, true, "创建比赛"},
      {0, 0, 0, 0, true, false, true, true, "清空对阵信息"},
      {1, 0, 0, 0, false, false, true, true, "清空对阵信息"},
      {0, 2, 1, 0, false, false, false, false, "清空对阵信息"},
      {0, -1, 0, 1, false, false, false, false, "创建比赛"},
  };
  for (const Case& c : cases) {
    // The state is set in memory only, so RefreshButtons must be called for each case to bring the
    // buttons into line.
    g->BpType = static_cast<short>(c.BpType);
    g->doneBout = static_cast<short>(c.doneBout);
    g->BoutExit = c.BoutExit;
    Dm()->Lock = c.lock;
    v.RefreshButtons();
    EXPECT_EQ(on("addButton"), c.add) << c.BpType << "/" << c.doneBout;
    EXPECT_EQ(on("deleteButton"), c.del) << c.BpType << "/" << c.doneBout;
    EXPECT_EQ(on("editButton"), c.edit) << c.BpType << "/" << c.doneBout;
    EXPECT_EQ(on("createMatchButton"), c.create) << c.BpType << "/" << c.doneBout;
    EXPECT_EQ(v.findChild<QPushButton*>("createMatchButton")->text().toStdString(), c.caption);
  }
  Dm()->Lock = 0;
}

TEST_F(RosterTest, LateEntrantOfAStartedPointsGroupGetsTheNextSeat) {
  // An odd number is needed: five entrants fill two tables and leave one side free at the third,
  // which a sixth can take as Seat 3, order 1.
  Make(5);
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  // The callback answers in place of the modal sheet; returning true means finished, and system 0
  // is the points system.
  c.runSheet = [](CreateGameChoice& ch, int, int, int, bool) {
    ch.system = 0;
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  Dm()->PlayerInSum = 5;
  CNameListView& v = View();
  // The hook replaces the edit dialog, and its result 1 accepts the entry. Once the match exists
  // the start number is not open for editing, hence the expected 0.
  v.SetPlayEdit([](player* p, int numberEditable) {
    EXPECT_EQ(numberEditable, 0);
    p->name = "迟到";
    return 1;
  });
  v.OnAdd();
  player* late = ByNumber(6);
  ASSERT_NE(late, nullptr);
  ASSERT_NE(late->CurRival, nullptr);
  EXPECT_EQ(late->CurRival->Seat, 3);
  EXPECT_EQ(late->CurRival->order, 1);
  // The seat must be in the file as well as on the record in memory, or it would be lost when the
  // competition is opened again.
  EXPECT_EQ(Scalar("SELECT r.Seat FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.name='迟到' AND r.Bout=1"), 3);
  // An online event takes entrants only through the download.
  Dm()->pSysParameter->platform_id = 1;
  // Clearing the messages first makes sure that the text read below comes from this second
  // attempt.
  pf::test::Ui()->Clear();
  v.OnAdd();
  EXPECT_EQ(pf::test::Ui()->LastText(), "这是网赛，只能通过报名下载增加名单");
}

TEST_F(RosterTest, EditingAStartNumberSwapsOrKeepsIt) {
  Make(6);
  CNameListView& v = View();
  const int groupId = Group()->id;
  // Moving number 3 to 5 swaps the two holders. The numbers 0 and 7 lie outside 1 to 6, and there
  // the file must stay as it was.
  struct Case {
    int to;
    std::vector<std::string> names;  // by number afterwards
  } cases[] = {{5, {}}, {0, {}}, {7, {}}};
  const std::vector<std::string> before = Column("name", groupId);
  for (Case& c : cases) {
    std::vector<std::string> expect = Column("name", groupId);
    if (c.to == 5) std::swap(expect[2], expect[4]);
    player* p = ByNumber(3);
    int row = 0;
    // The row is looked up by record, because the place in the list depends on the sorting and not
    // on the number being changed.
    for (; v.Model()->At(row) != p; ++row) {}
    Select({row});
    v.SetPlayEdit([&](player* q, int) {
      q->number = c.to;
      return 1;
    });
    v.OnEdit();
    EXPECT_EQ(Column("name", groupId), expect) << c.to;
    if (c.to == 5) {
      // swap back for the next case
      v.SetPlayEdit([](player* q, int) { q->number = 3; return 1; });
      // The entrant now holds number 5 and may be shown in another row, so the search by record is
      // repeated before swapping back.
      int r2 = 0;
      for (; v.Model()->At(r2) != p; ++r2) {}
      Select({r2});
      v.OnEdit();
      EXPECT_EQ(Column("name", groupId), before);
    }
  }
}

TEST_F(RosterTest, DeletingRenumbersTheRestInTheFile) {
  Make(8);
  CNameListView& v = View();
  const int groupId = Group()->id;
  std::vector<std::string> names = Column("name", groupId);
  // Row 1 holds number 2, so the entrants behind it have to move up by one and leave no gap.
  Select({1});
  pf::test::Ui()->SetNextAnswer(IDOK);
  v.OnDelete();
  names.erase(names.begin() + 1);
  EXPECT_EQ(Column("name", groupId), names);
  EXPECT_EQ(Column("number", groupId), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  v.OnSortColumn(0);
  v.OnSortColumn(0);  // descending: rows 0 and 2 are numbers 7 and 5
  Select({0, 2});
  pf::test::Ui()->SetNextAnswer(IDOK);
  v.OnDelete();
  // The higher index is erased first. Taking out index 4 first would move the other entrant from
  // index 6 to 5.
  names.erase(names.begin() + 6);
  names.erase(names.begin() + 4);
  EXPECT_EQ(Column("name", groupId), names);
  EXPECT_EQ(Column("number", groupId), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(v.Model()->rowCount(), 5);
  // Cancel keeps everyone.
  Select({0});
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  v.OnDelete();
  EXPECT_EQ(Column("name", groupId).size(), 5u);
}

TEST_F(RosterTest, MultiMemberEdit) {
  Make(4);
  CNameListView& v = View();
  const int groupId = Group()->id;
  // Entrants 1 and 2 each start with one of the two ranking flags, and both are saved, so that
  // clearing them can be seen in the file too.
  Dm()->PlayerHead->bCompos = 1;
  Dm()->PlayerHead->next->CompH = true;
  Dm()->SavePlay(Dm()->PlayerHead, 0);
  Dm()->SavePlay(Dm()->PlayerHead->next, 0);
  auto run = [&](std::function<void(CEditPlayS&)> drive) {
    // The driver is queued before OnEdit() and runs inside the event loop of the modal dialog.
    // Capturing drive by reference works because OnEdit() does not return until the dialog is
    // closed.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CEditPlayS*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      drive(*dlg);
    });
    // Three of the four entrants are selected; the fourth shows that an edit stays within the
    // selection.
    Select({0, 1, 2});
    v.OnEdit();
  };
  const std::vector<std::string> native = Column("Native", groupId);
  // No tick: nothing saved, nothing changed.
  run([](CEditPlayS& d) {
    // A value typed without its tick must be ignored, even though the dialog is accepted.
    d.findChild<QLineEdit*>("remark")->setText("x");
    d.accept();
  });
  EXPECT_EQ(Column("Native", groupId), native);
  // Ranking ticked alone: "常规" clears both flags.
  run([](CEditPlayS& d) {
    d.findChild<QCheckBox*>("rankingTick")->setChecked(true);
    d.accept();
  });
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE [Group]=? AND bCompos<>0", {groupId}), 0);
  EXPECT_FALSE(ByNumber(2)->CompH);
  // A title links the level record of that name.
  structLevel l1, l2;
  // Two records on the stack take the place of the program's list of levels, so the test knows
  // which record the title has to lead to.
  l1.Title = "1级";
  l2.Title = "业余2段";
  l1.next = &l2;
  l2.prev = &l1;
  structLevel* oldHead = Dm()->LevelHead;
  structLevel* oldTail = Dm()->LevelTail;
  Dm()->LevelHead = &l1;
  Dm()->LevelTail = &l2;
  const std::string title = l2.Title;
  run([&](CEditPlayS& d) {
    d.findChild<QCheckBox*>("titleTick")->setChecked(true);
    // setCurrentText can only choose an entry that exists in a combo box that is not editable, so
    // the title is added first.
    d.findChild<QComboBox*>("title")->addItem(QString::fromStdString(title));
    d.findChild<QComboBox*>("title")->setCurrentText(QString::fromStdString(title));
    d.accept();
  });
  for (int n = 1; n <= 3; ++n) {
    ASSERT_NE(ByNumber(n)->pLevel, nullptr);
    EXPECT_EQ(ByNumber(n)->pLevel->Title, title);
  }
  // The link must go to the record of that name, here the second in the list, and not simply to
  // the head.
  EXPECT_EQ(ByNumber(1)->pLevel, &l2);
  EXPECT_EQ(Column("RRating", groupId)[0], title);
  EXPECT_NE(Column("RRating", groupId)[3], title);
  // l1 and l2 end with this test, so the players' links to them are removed and the old list is
  // put back before anything else can follow them.
  for (player* p = Dm()->PlayerHead; p; p = p->next) p->pLevel = nullptr;
  Dm()->LevelHead = oldHead;
  Dm()->LevelTail = oldTail;
}

TEST_F(RosterTest, CopyingAndMovingToAnotherGroup) {
  me::fixture::GroupSpec a, b;
  a.doneBout = -1;
  b.doneBout = -1;
  b.name = "乙组";
  Make(6, {a, b}, 12);
  CNameListView& v = View();
  const int here = Group()->id;
  // The current group is not offered as its own target, so one of the two groups remains.
  std::vector<fGroup*> targets = v.TargetGroups();
  ASSERT_EQ(targets.size(), 1u);
  const int there = targets[0]->id;
  ASSERT_EQ(targets[0]->playNum, 12);
  v.OnSortColumn(0);
  v.OnSortColumn(0);  // descending: rows 2 and 5 are numbers 4 and 1
  // The names are kept now, because start numbers change hands once entrants leave the group.
  const std::string n4 = ByNumber(4)->name, n1 = ByNumber(1)->name;
  // Keep them here (Yes): a copy.
  Select({2, 5});
  pf::test::Ui()->SetNextAnswer(IDYES);
  v.OnMoveToGroup(0);
  std::vector<std::string> names = Column("name", there);
  ASSERT_EQ(names.size(), 14u);
  // The copies are appended behind the twelve already there, in the order shown on screen: number
  // 4 becomes 13 and number 1 becomes 14.
  EXPECT_EQ(names[12], n4);
  EXPECT_EQ(names[13], n1);
  // New keys of their own.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT MYGUID) FROM achievement WHERE [Group]=? AND number>12 AND "
                   "length(MYGUID)=36",
                   {there}),
            2);
  // Two rows with the same key would make one person out of the original and the copy, so no new
  // row may share its MYGUID with another.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement a JOIN achievement b ON a.MYGUID=b.MYGUID AND "
                   "a.id<>b.id WHERE a.[Group]=? AND a.number>12",
                   {there}),
            0);
  EXPECT_EQ(Column("name", here).size(), 6u);
  // No: moved, exactly those two go whatever the order shown.
  Select({2, 5});
  pf::test::Ui()->SetNextAnswer(IDNO);
  v.OnMoveToGroup(0);
  const std::vector<std::string> left = Column("name", here);
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(std::count(left.begin(), left.end(), n1), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), n4), 0);
  // The target had 12 entrants, got two copies and now two moved ones, which makes 16 numbers in a
  // row.
  EXPECT_EQ(Column("number", there).back(), "16");
  // A failure mid-copy copies nothing.
  Dm()->pDateBise->ExecuteSql(
      "CREATE TRIGGER stopcopy BEFORE INSERT ON achievement WHEN NEW.name='" + left[1] +
      "' BEGIN SELECT RAISE(ABORT,'refused'); END");
  // left[1] is number 2 of the four remaining, which is within the first three rows in either sort
  // direction but not the first one. At least one insert therefore goes through before the trigger
  // refuses, and that one has to be rolled back.
  Select({0, 1, 2});
  pf::test::Ui()->SetNextAnswer(IDYES);
  v.OnMoveToGroup(0);
  EXPECT_EQ(Column("name", there).size(), 16u);
  EXPECT_EQ(Column("name", here).size(), 4u);
  // After the match: no keep choice.
  Group()->doneBout = 0;
  Select({3});
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDOK);
  v.OnMoveToGroup(0);
  ASSERT_FALSE(pf::test::Ui()->Messages().empty());
  // The low four bits of the message type hold the button set; the mask removes the icon and other
  // flags. A plain OK/Cancel shows that keeping or moving was not offered.
  EXPECT_EQ(pf::test::Ui()->Messages().front().type & 0xF, static_cast<unsigned>(MB_OKCANCEL));
  EXPECT_EQ(Column("name", there).size(), 17u);
  // The group keeps its four while the target grows to 17: after creation an entrant can only be
  // copied, since removing one would tear a hole in the pairings.
  EXPECT_EQ(Column("name", here).size(), 4u);
}

// ---- creating the match ----

TEST_F(RosterTest, TooFewEntrantsAreRefused) {
  Make(3);
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  bool asked = false;
  // The assignment is intended: it records that the sheet was opened. The minimum of four is
  // checked earlier, so it has to stay false.
  c.runSheet = [&](CreateGameChoice&, int, int, int, bool) { return asked = true; };
  EXPECT_EQ(c.CreateIndividual(), 0);
  EXPECT_FALSE(asked);
  EXPECT_EQ(pf::test::Ui()->LastText(), "参赛选手少于4,不可编排");
}

TEST_F(RosterTest, PointsSystemFirstRoundAndItsOptions) {
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  g.bXhIco = 2;
  Make(4, {g});
  Group()->Match.eventType = 1;
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  int posted = -1;
  c.created = [&](int bp) { posted = bp; };
  c.runSheet = [](CreateGameChoice& ch, int n, int, int, bool) {
    EXPECT_EQ(n, 4);
    ch.system = 0;
    ch.rounds = -1;
    ch.principle = 1;
    ch.evite = 2;
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  // The callback hands over the chosen system, 0, which differs from the starting value of -1 and
  // so proves that it was called.
  EXPECT_EQ(posted, 0);
  const int id = Group()->id;
  // 0 means created with no round finished, against -1 for a group without a match.
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=1 AND Seat>0"), 4);
  BoutParameter b;
  Dm()->LoadBoutParameter(id, 1, b);
  EXPECT_NE(b.move, 0);
  EXPECT_NE(b.tcNull, 0);
  // The principle and evite chosen in the sheet arrive in round one's parameters, as priority and
  // evite.
  EXPECT_EQ(b.priority, 1);
  EXPECT_EQ(b.evite, 2);
  // Creating the match writes a backup beside the competition file.
  EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
}

TEST_F(RosterTest, KnockoutStoresItsBracketInRoundOne) {
  Make(5);
  // The creator is handed the engines when it is constructed, so the scripted set has to be
  // installed before that.
  SetMatchEngines(std::make_unique<ScriptedEngines>());
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  c.runSheet = [](CreateGameChoice& ch, int n, int, int, bool) {
    // Five entrants need a bracket of 8, which gives k = 3 and three rounds.
    const CreateGameCounts k = CreateGameCounts::For(n, false);
    ch.system = 3;
    ch.rounds = k.RoundsFor(3);
    ch.knockRounds = k.k;
    ch.bracket = k.size;
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  BoutParameter b;
  Dm()->LoadBoutParameter(Group()->id, 1, b);
  EXPECT_EQ(b.evite, 3);
  EXPECT_EQ(b.priority, 1);
  // In a knockout the order field of round one carries the size of the bracket, 8 for these five.
  EXPECT_EQ(b.order, 8);
  EXPECT_EQ(b.beginBout, 1);
  EXPECT_EQ(Scalar("SELECT BpType FROM [Group] WHERE id=?", {Group()->id}), 3);
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {Group()->id}), 3);
}

TEST_F(RosterTest, ReversedDoubleRoundRobinPlaysTheFirstCycleBackwards) {
  Make(5);
  auto eng = std::make_unique<ScriptedEngines>();
  // Ownership moves to the engine registry in the next step, so a plain pointer is kept for
  // reading the counter. It stays valid until the engines are replaced.
  ScriptedEngines* e = eng.get();
  SetMatchEngines(std::move(eng));
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  c.runSheet = [](CreateGameChoice& ch, int n, int, int, bool) {
    ch.system = 2;
    ch.secondCycle = 0;
    ch.rounds = CreateGameCounts::For(n, false).RoundsFor(2);
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  // Five entrants play five rounds per cycle. The engine is asked for the first cycle alone;
  // rounds 6 to 10 are derived from it.
  EXPECT_EQ(e->cycleRounds, 5);
  for (int r = 6; r <= 10; ++r) {
    // Round 6 repeats round 5, round 7 repeats round 4, and so on to round 10, which repeats round
    // 1.
    const int src = 11 - r;
    const int rows = Scalar(
        "SELECT COUNT(*) FROM Rival a JOIN Rival b ON a.playid=b.playid AND a.Bout=? AND b.Bout=? "
        "WHERE a.Seat=b.Seat AND a.rival=b.rival AND ((a.[order]=1 AND b.[order]<>1) OR (a.[order]=0 AND b.[order]=1))",
        {r, src});
    // One row per entrant has to match its source round with the same seat and the same bye flag
    // but the other side of the table.
    EXPECT_EQ(rows, 5) << r;
  }
  // The one alone at the bye table keeps its bye.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=6 AND rival=1"), 1);
}

TEST_F(RosterTest, AFailedUpdateLeavesTheGroupAsItWas) {
  Make(4);
  fGroup* g = Group();
  // These values differ from what the sheet below would store, so a group left half changed in
  // memory would show.
  g->Match.TowOrder = 2;
  g->Match.Multibureau = 1;
  const short bout = g->Bout;
  // The trigger lets creation begin and makes it fail when the group's parameters are written, so
  // that earlier steps have something to undo.
  Dm()->pDateBise->ExecuteSql(
      "CREATE TRIGGER stopgp BEFORE UPDATE ON GroupParameter BEGIN SELECT RAISE(ABORT,'refused'); END");
  SetMatchEngines(std::make_unique<ScriptedEngines>());
  CMatchCreator c(*Dm(), *g, GetMatchEngines());
  c.runSheet = [](CreateGameChoice& ch, int, int, int, bool) {
    ch.system = 1;
    ch.rounds = 3;
    ch.secondSide = 0;
    return true;
  };
  EXPECT_EQ(c.CreateIndividual(), 0);
  // Memory and file are both checked: the transaction undoes the file, but the fields of the group
  // object have to be put back by the creator.
  EXPECT_EQ(g->BpType, 0);
  EXPECT_EQ(g->Bout, bout);
  EXPECT_EQ(g->Match.TowOrder, 2);
  EXPECT_EQ(g->Match.Multibureau, 1);
  EXPECT_EQ(g->doneBout, -1);
  EXPECT_EQ(Scalar("SELECT BpType FROM [Group] WHERE id=?", {g->id}), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival"), 0);
}

TEST_F(RosterTest, TeamGroupsCheckMembersAndStoreTowOrder) {
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  g.ToopType = 1;
  Make(0, {g});
  fGroup* grp = Group();
  // Two players per team take part in a match; this is the 2 in the message expected below.
  grp->iThs = 2;
  // Four teams of two, the third one short.
  std::vector<std::unique_ptr<player>> members;
  std::vector<player*> teams;
  for (int t = 0; t < 4; ++t) {
    auto* team = new player;
    team->iType = 1;
    team->name = "队" + std::to_string(t + 1);
    team->number = t + 1;
    // The third team, index 2, gets a single member and is the one that the check must find.
    for (int m = 0; m < (t == 2 ? 1 : 2); ++m) {
      members.push_back(std::make_unique<player>());
      team->AppendMember(members.back().get());
    }
    teams.push_back(team);
  }
  for (size_t i = 0; i < teams.size(); ++i) {
    teams[i]->prev = i ? teams[i - 1] : nullptr;
    teams[i]->next = i + 1 < teams.size() ? teams[i + 1] : nullptr;
  }
  player* oldHead = Dm()->TroopHead;
  player* oldTail = Dm()->TroopTail;
  // The program's team list is exchanged for the hand-made one, so the old ends are kept and put
  // back at the end of the test.
  Dm()->TroopHead = teams.front();
  Dm()->TroopTail = teams.back();
  Dm()->TroopSum = 4;
  CMatchCreator c(*Dm(), *grp, GetMatchEngines());
  player* selected = nullptr;
  c.selectTeam = [&](player* t) { selected = t; };
  // Returning false cancels the sheet, so nothing would be created even if the member check let
  // the teams through.
  c.runSheet = [](CreateGameChoice&, int, int, int, bool) { return false; };
  EXPECT_EQ(c.CreateTeam(), 0);
  // The short team is handed to selectTeam as well as named in the message, so that the list can
  // show it.
  EXPECT_EQ(selected, teams[2]);
  EXPECT_EQ(pf::test::Ui()->LastText(), "发现 队3 的队员少于出场人数 2");
  // Whole teams: the sheet's side rule reaches the TowOrder column.
  members.push_back(std::make_unique<player>());
  teams[2]->AppendMember(members.back().get());
  CreateGameChoice ch;
  ch.system = 1;
  ch.rounds = 3;
  ch.secondSide = 3;
  // StoreSystem is called directly, which checks the storing of the choice without pairing any
  // round.
  EXPECT_TRUE(c.StoreSystem(ch, true));
  EXPECT_EQ(Scalar("SELECT TowOrder FROM GroupParameter WHERE [Group]=?", {grp->id}), 3);
  // The members belong to the vector of unique_ptr, so they are taken out of their teams before
  // the teams are deleted.
  for (player* t : teams) t->ClearMembers();
  for (player* t : teams) delete t;
  Dm()->TroopHead = oldHead;
  Dm()->TroopTail = oldTail;
}

TEST_F(RosterTest, HowellWithoutRoundsStoresNothingButPosts) {
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  g.BpType = 6;
  g.ToopType = 1;
  Make(0, {g});
  SetMatchEngines(std::make_unique<ScriptedEngines>());
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  int posts = 0;
  c.created = [&](int) { ++posts; };
  c.runHowell = [](int&, int& boards) {
    boards = 5;
    return true;
  };
  // The scripted engine reports no rounds, so creation returns 0 and neither pairings nor the five
  // chosen boards may be stored. The created callback is still called once.
  EXPECT_EQ(c.CreateTeam(), 0);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival"), 0);
  EXPECT_EQ(Scalar("SELECT pkScore FROM GroupParameter WHERE [Group]=?", {Group()->id}), 0);
}

// Six pairs admit no rotating movement in which no pair plays a set twice:
// creating the match says so and offers the same set at every table of a
// round; declined, nothing is created.
TEST_F(RosterTest, SixPairsAreOfferedOneSetARound) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    // Each answer gets a file of its own, because accepting the offer leaves a created match
    // behind.
    const std::string file = path + std::to_string(answer) + ".kvex";
    me::fixture::GroupSpec g;
    g.doneBout = -1;
    g.BpType = 6;
    g.ToopType = 1;
    {
      CDateBise db;
      me::fixture::Spec spec;
      spec.groupList = {g};
      spec.perGroup = [](CDateBise& d, int, int id) {
        me::fixture::EntrantsSpec e;
        e.players = 12;
        e.teams = 6;
        // The pairs are the entrants of this movement, so their team records are needed in the
        // file as rows with iType 1.
        e.teamRecords = true;
        return !me::fixture::AddEntrants(d, id, e).empty();
      };
      ASSERT_TRUE(me::fixture::BuildCompetition(db, file, spec));
      db.CloseMDB(true);
    }
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(Dm()->TroopSum, 6);
    // The real engines are used here, since the refusal of six pairs comes from their calculation.
    SetMatchEngines(CreateLibraryEngines());
    CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
    c.runHowell = [](int& dealing, int&) {
      dealing = 0;  // 常规(轮转法)
      return true;
    };
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    EXPECT_EQ(c.CreateTeam(), answer == IDYES ? 1 : 0);
    const auto shown = pf::test::Ui()->Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, pf::Format(pf::LoadStr(70100).c_str(), 6));
    const int id = Group()->id;
    const std::string rows = "FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.iType=1 AND a.[Group]=? AND r.Seat>0";
    // Six pairs over five rounds give 6 x 5 = 30 seated rows.
    EXPECT_EQ(Scalar("SELECT COUNT(*) " + rows, {id}), answer == IDYES ? 30 : 0);
    // The warning column holds the set a pair plays. One set per round means that it equals the
    // round number in every row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) " + rows + " AND r.warning<>r.Bout", {id}), 0);
    SetMatchEngines(nullptr);
  }
}

// A fixed schedule whose third round cannot be paired.
class FailingTournament : public MatchEngines {
 public:
  bool HasTournament() const override { return true; }
  bool TournamentPrepare(player*, std::string& text, int& rounds) override {
    // The quote and the comment mark would break a statement that had the text pasted into it, so
    // reading it back unchanged shows that it is stored as a value.
    text = "1-2;3-4';--";
    rounds = 4;
    return true;
  }
  // Rounds 1 and 2 succeed and round 3 fails, out of the four announced.
  bool TournamentRound(int round) override { return round < 3; }
};

TEST_F(RosterTest, AFixedScheduleKeepsTheRoundsBeforeAFailedOne) {
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  g.BpType = 5;
  Make(4, {g});
  SetMatchEngines(std::make_unique<FailingTournament>());
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  int posts = 0;
  c.created = [&](int) { ++posts; };
  EXPECT_EQ(c.CreateIndividual(), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "编排失败");
  // A schedule that stops halfway returns 0 and does not report a created match, although the two
  // good rounds and the round count of 4 stay in the file.
  EXPECT_EQ(posts, 0);
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), 4);
  DbValue text;
  Dm()->pDateBise->QueryValue("SELECT sTrxh FROM [Group] WHERE id=?", {id}, text);
  EXPECT_EQ(text.AsString(), "1-2;3-4';--");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=2"), 4);
}

TEST_F(RosterTest, ClearingAsksAndBacksUpFirst) {
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  Make(4, {g});
  CMatchCreator c(*Dm(), *Group(), GetMatchEngines());
  c.runSheet = [](CreateGameChoice& ch, int, int, int, bool) {
    ch.system = 0;
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  // Creating the match has already written a backup. It is removed so that a backup found later
  // must come from Clear().
  std::filesystem::remove(path + ".bak");
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(c.Clear(), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "\"你正在清空所有编排轮次资料,但保留名单\n是否要继续?\"");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Seat<>0"), 4);
  // The backup is made after the question is answered, so cancelling leaves neither a change nor a
  // new file.
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_EQ(c.Clear(), 1);
  EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
  EXPECT_LT(Group()->doneBout, 0);
  EXPECT_LT(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), 0);
  // Clearing takes the seats away but leaves the entrants, who are counted in the next check.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Seat<>0"), 0);
  EXPECT_EQ(Column("name", Group()->id).size(), 4u);
}

// A schedule page that only notes the round count the sheet hands it.
void StubSchedulePage(int& handed) {
  // The page keeps a reference to the caller's variable, so a test has to register an empty page
  // again before that variable goes out of scope.
  RegisterSchedulePage({[](CMainDataSever*, fGroup*, QWidget* parent) {
                          auto* p = new QWizardPage(parent);
                          p->setObjectName("CConteTimeSet");
                          return p;
                        },
                        [&handed](QWizardPage*, int rounds) { handed = rounds; }});
}

TEST_F(RosterTest, TheSchedulePageGetsTheRoundCountAndTheSheetItsChoice) {
  Make(8);
  SetMatchEngines(std::make_unique<ScriptedEngines>());
  int handed = -1;
  StubSchedulePage(handed);
  // Queued before the sheet is opened, this runs inside the sheet's own event loop; the call that
  // opens it returns once the steps here have finished it.
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<QWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QRadioButton*>("system2")->click();
    sheet->findChild<QRadioButton*>("cycleRepeated")->click();
    sheet->findChild<QCheckBox*>("byeLast")->setChecked(false);
    // Moving on to the schedule page is what hands over the round count: eight entrants in a
    // double cycle give 2 x 7 = 14.
    sheet->next();
    EXPECT_EQ(sheet->currentPage()->objectName(), "CConteTimeSet");
    sheet->button(QWizard::FinishButton)->click();
  });
  CreateGameChoice c;
  const bool finished = RunCreateGameSheet(c, 8, 0, 0, false, nullptr, Dm(), Group());
  // The page is unregistered before the first assertion that could leave the test early.
  RegisterSchedulePage({});
  ASSERT_TRUE(finished);
  EXPECT_EQ(handed, 14);
  EXPECT_EQ(c.system, 2);
  EXPECT_EQ(c.rounds, 14);
  EXPECT_EQ(c.secondCycle, 1);
  EXPECT_EQ(c.byeLast, 0);
  // Cancel: not finished.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(RunCreateGameSheet(c, 8, 0, 0, false, nullptr));
}

// A double knockout's schedule lists every round its bracket can play, the
// losers' side and the deciding final included, not the winners' rounds
// alone (twelve entrants: four).
TEST_F(RosterTest, TheScheduleOfADoubleKnockoutListsEveryRoundItCanPlay) {
  Make(12);
  SetMatchEngines(CreateLibraryEngines());
  int handed = -1;
  StubSchedulePage(handed);
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<QWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    auto* system = sheet->findChild<QRadioButton*>("system4");
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->isEnabled());
    system->click();
    sheet->next();
    // The count was handed over on entering the page, so the sheet can be cancelled and no match
    // needs to be created.
    sheet->reject();
  });
  CreateGameChoice c;
  RunCreateGameSheet(c, 12, 0, 0, false, nullptr, Dm(), Group());
  SetMatchEngines(nullptr);
  RegisterSchedulePage({});
  // The comparison ties the page to the planner's own count, and the next check rules out that
  // both fall back to the four rounds of the winners' side.
  EXPECT_EQ(handed, CEliminateEditDoc::PlannedRounds(4, Group()->Match.eventType, 12));
  EXPECT_GT(handed, 4);
}

TEST_F(RosterTest, HowellDialogGivesItsChoicesOnOkOnly) {
  struct Case {
    bool ok;
    int dealing, boards;
  } cases[] = {{true, 1, 23}, {false, 0, 4}};
  for (const Case& c : cases) {
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CCreatePkGameSele*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // The list runs from 0 to 23, so index 23 gives 23 boards in the accepted case.
      EXPECT_EQ(dlg->findChild<QComboBox*>("boards")->count(), 24);
      dlg->findChild<QComboBox*>("dealing")->setCurrentIndex(1);
      dlg->findChild<QComboBox*>("boards")->setCurrentIndex(23);
      if (c.ok) dlg->accept();
      else dlg->reject();
    });
    int dealing = 0, boards = 4;
    EXPECT_EQ(CCreatePkGameSele::Run(dealing, boards, nullptr), c.ok);
    // After a cancel the caller's own values, 0 and 4, must be left untouched although both boxes
    // were changed.
    EXPECT_EQ(dealing, c.dealing);
    EXPECT_EQ(boards, c.boards);
  }
}

// Numbers the entrants backwards, as a draw would.
class ReverseDraw : public MatchEngines {
 public:
  bool HasComputerDraw() const override { return true; }
  // Counts the list and then numbers it from the end: five entrants in order get 5, 4, 3, 2, 1.
  int ComputerDraw(player* list, int, int, int) override {
    int n = 0;
    for (player* p = list; p; p = p->next) ++n;
    for (player* p = list; p; p = p->next) p->number = n--;
    return 1;
  }
};

TEST_F(RosterTest, AComputerDrawSortsTheListByTheNewNumbers) {
  Make(5);
  CNameListView& v = View();
  EXPECT_FALSE(v.findChild<QPushButton*>("computerDrawButton")->isEnabled());
  SetMatchEngines(std::make_unique<ReverseDraw>());
  // The view was made when no engine could draw, so its buttons have to be refreshed after the
  // engine is installed.
  v.RefreshButtons();
  ASSERT_TRUE(v.findChild<QPushButton*>("computerDrawButton")->isEnabled());
  const std::string first = v.Model()->At(0)->name;
  v.findChild<QPushButton*>("computerDrawButton")->click();
  EXPECT_EQ(v.Header().GetSortColumn(), 0);
  EXPECT_TRUE(v.Header().GetSortAscending());
  EXPECT_EQ(v.Model()->At(0)->number, 1);
  // The entrant who stood first now has number 5 and must appear in the last row, which shows that
  // the list was sorted again after the draw.
  EXPECT_EQ(v.Model()->At(4)->name, first);
}

TEST_F(RosterTest, ContextMenuFollowsSelectionAndState) {
  me::fixture::GroupSpec a, b, ended;
  a.doneBout = -1;
  b.doneBout = -1;
  b.name = "乙组";
  ended.name = "丙组";
  Make(4, {a, b, ended});
  for (fGroup* g = Dm()->GroupHead; g; g = g->next)
    if (g->name == "丙组") g->BoutExit = 1;
  CNameListView& v = View();
  // A caption that is not in the menu fails the test with its text, so that it cannot pass for a
  // greyed entry.
  auto enabled = [](QMenu* m, const char* text) {
    for (QAction* x : m->actions())
      if (x->text() == QString::fromUtf8(text)) return x->isEnabled();
    ADD_FAILURE() << text;
    return false;
  };
  struct Case {
    int doneBout, BpType;
    bool select;
    bool add, del, edit, sub;
  } cases[] = {
      {-1, 0, true, true, true, true, true},
      {-1, 0, false, true, false, false, false},
      {0, 0, true, true, false, true, true},
      {0, 1, true, false, false, true, true},
  };
  // Deleting needs a selection and a group without a match, editing needs a selection, and the
  // submenu of target groups appears only with one. BpType 1 closes adding as soon as the match
  // exists.
  for (const Case& c : cases) {
    Group()->doneBout = static_cast<short>(c.doneBout);
    Group()->BpType = static_cast<short>(c.BpType);
    if (c.select) Select({0, 1});
    else v.List()->clearSelection();
    std::unique_ptr<QMenu> m(v.BuildContextMenu());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(enabled(m.get(), "添加(&A)"), c.add);
    EXPECT_EQ(enabled(m.get(), "删除(&D)"), c.del);
    EXPECT_EQ(enabled(m.get(), "导入(&L)"), c.del);  // greyed with the delete
    EXPECT_EQ(enabled(m.get(), "编辑(&E)"), c.edit);
    auto* sub = m->findChild<QMenu*>("distributeMenu");
    EXPECT_EQ(sub != nullptr, c.sub);
    if (sub) {
      // Of the three groups the current one and the ended one are left out, so a single target
      // remains.
      ASSERT_EQ(sub->actions().size(), 1);
      EXPECT_EQ(sub->actions()[0]->text(), QString::fromUtf8("乙组"));
    }
  }
  Select({0, 1, 2, 3});
  std::unique_ptr<QMenu> all(v.BuildContextMenu());
  for (QAction* x : all->actions())
    if (x->text() == QString::fromUtf8("全部选取[&S]")) { EXPECT_TRUE(x->isChecked()); }
  v.InvertSelection();
  EXPECT_TRUE(v.SelectedRows().empty());
  Group()->BoutExit = 1;
  // An ended group gets no menu at all. The unique_ptr frees a menu should one be returned after
  // all.
  EXPECT_EQ(std::unique_ptr<QMenu>(v.BuildContextMenu()), nullptr);
  Group()->BoutExit = 0;
}

// The roster's help topic quotes captions of the roster, its right-click
// menu and its find window, before and after the match starts, in either
// language; the menu speaks the program's language.
TEST_F(RosterTest, ItsHelpTopicQuotesTheRostersControls) {
  Make(4);
  const pf::Lang old = pf::GetLanguage();
  QStringList missing;
  size_t quoted = 0;
  struct Case {
    pf::Lang lang;
    const char* find;
    const char* edit;
  } cases[] = {{pf::Lang::Simplified, "查找(&F)", "更改/编辑"}, {pf::Lang::Traditional, "查找(&F)", "更改/編輯"}};
  for (const Case& c : cases) {
    // The language is set before the view is built again, because an existing view would still
    // show captions of the previous language.
    pf::SetLanguage(c.lang);
    view.reset();
    CNameListView& v = View();
    EXPECT_EQ(v.findChild<QPushButton*>("editButton")->text(), QString::fromUtf8(c.edit));
    QStringList captions;
    // Both states are collected, since the topic also quotes captions that change when the match
    // is created.
    for (short done : {-1, 0}) {
      Group()->doneBout = done;
      v.RefreshButtons();
      Select({0});
      std::unique_ptr<QMenu> menu(v.BuildContextMenu());
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->findChild<QAction*>("32822")->text(), QString::fromUtf8(c.find));
      // The find window is opened so that its captions are among those collected from the view.
      v.OnFindInView();
      captions << pf::test::WindowCaptions(v);
    }
    const QStringList quotes = pf::test::QuotedCaptions(pf::test::TopicHtml(200000000));
    quoted += static_cast<size_t>(quotes.size());
    for (const QString& q : quotes)
      if (!captions.contains(q)) missing << q;
  }
  Group()->doneBout = -1;
  view.reset();
  // The language is global to the program and is put back before the checks.
  pf::SetLanguage(old);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // Requires at least five quotes per language on average; without this a topic that quotes
  // nothing would pass.
  EXPECT_GE(quoted, 2u * 5u);
}

// ---- end to end in the program's frame ----

TEST_F(RosterTest, AFixtureRosterIsSortedEditedAndItsMatchCreatedThroughTheSheet) {
  Make(8);
  CMainFrame& f = Frame();
  f.OnSwitchPane(0, 10);
  Settle(30);
  auto* v = qobject_cast<CNameListView*>(f.RightPane());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Model()->rowCount(), 8);
  // Set to differ from the eight entrants, so that the two status counters cannot be mistaken for
  // each other.
  Dm()->PlayerInSum = 7;
  v->OnRefreshView(0);
  EXPECT_EQ(f.StatusCounter(0).toStdString(), "参赛人数: 8");
  EXPECT_EQ(f.StatusCounter(2).toStdString(), "在赛人数: 7");
  v->OnSortColumn(1);
  v->SetPlayEdit([](player* p, int) {
    p->Native = "改过";
    return 1;
  });
  v->List()->selectRow(0);
  v->OnEdit();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE Native='改过'"), 1);
  // The click on the create button opens a modal sheet and waits for it, so the steps through the
  // sheet are queued beforehand.
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<QWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "CreateGameSheet");
    sheet->findChild<QRadioButton*>("system0")->click();
    sheet->findChild<QComboBox*>("principle")->setCurrentIndex(0);
    sheet->button(QWizard::FinishButton)->click();
  });
  v->findChild<QPushButton*>("createMatchButton")->click();
  Settle(100);
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT BpType FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoutParameter WHERE [Group]=? AND Bout=1", {id}), 1);
  EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
  // After creation the frame leaves the roster for the pane of the rounds, so v is not used beyond
  // this point.
  EXPECT_EQ(f.RightPaneKind(), PaneKind::BoutSele);
}

// The match-creation sheet ends on the round schedule: one row per round the
// first page decided, a bad time refused on Finish, and the schedule stored
// per round beside the created match.
TEST_F(RosterTest, TheCreationSheetEndsOnTheRoundScheduleOfItsRounds) {
  Make(6);
  SetMatchEngines(CreateLibraryEngines());
  RegisterStandardSchedulePage();
  CMainFrame& f = Frame();
  f.OnSwitchPane(0, 10);
  Settle(30);
  auto* v = qobject_cast<CNameListView*>(f.RightPane());
  ASSERT_NE(v, nullptr);
  int rows = -1;
  bool refused = false;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<QWizard*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    // Six entrants meet in five rounds, which is the number of schedule rows expected below.
    sheet->findChild<QRadioButton*>("system1")->click();  // single round robin: 5 rounds
    sheet->next();
    auto* page = sheet->currentPage()->findChild<CConteTimeSet*>();
    ASSERT_NE(page, nullptr);
    rows = page->List()->rowCount();
    // Round 2 ending before it starts is refused and the sheet stays.
    page->List()->item(1, CConteTimeSet::kColEnd)->setText("08:00");
    // Messages from earlier steps are cleared, so that a count of one means the refusal and
    // nothing else.
    pf::test::Ui()->Clear();
    sheet->button(QWizard::FinishButton)->click();
    refused = sheet->isVisible() && pf::test::Ui()->Count() == 1;
    // Row 1 is round 2. The corrected end time is looked for in that round's stored text at the
    // end of the test.
    page->List()->item(1, CConteTimeSet::kColEnd)->setText("10:30");
    sheet->button(QWizard::FinishButton)->click();
  });
  v->findChild<QPushButton*>("createMatchButton")->click();
  Settle(100);
  RegisterSchedulePage({});
  EXPECT_EQ(rows, 5);
  EXPECT_TRUE(refused);
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  // Each of the five rounds needs its own parameter row, with a schedule text of at least three
  // parts separated by semicolons.
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoutParameter WHERE [Group]=? AND Bout=? AND Mess LIKE '%;%;%'", {id, r}),
              1)
        << r;
  DbValue mess;
  Dm()->pDateBise->QueryValue("SELECT Mess FROM BoutParameter WHERE [Group]=? AND Bout=2", {id}, mess);
  EXPECT_NE(mess.AsString().find(";10:30"), std::string::npos) << mess.AsString();
}

}  // namespace

// The roster's on-stage drawing, through the menu, the choice dialog and the
// draw window by object names, with the draw clock stepped by hand.
TEST_F(RosterTest, OnStageDrawPermutesTheChosenNumbersInTheFile) {
  Make(5);
  CMainFrame& f = Frame();
  f.OnSwitchPane(0, 10);
  Settle(30);
  auto* v = qobject_cast<CNameListView*>(f.RightPane());
  ASSERT_NE(v, nullptr);
  // The draw reads this variable as its time, so animations advance when the test moves it and not
  // with real time.
  int64_t now = 1'000'000;
  lots::SetClock([&now] { return now; });
  std::vector<int> chosenIds;
  bool drawn = false;
  // Every modal step looks for its window a few times: the one before may
  // still be closing.
  std::function<void(int)> draw = [&](int tries) {
    auto* w = qobject_cast<CBallotFrameWnd*>(QApplication::activeModalWidget());
    if (!w) {
      // Tries again every 10 ms, up to a hundred times. If the window does not appear, drawn stays
      // false and the test fails there.
      if (tries > 0) QTimer::singleShot(10, [&, tries] { draw(tries - 1); });
      return;
    }
    w->findChild<QPushButton*>("btnReset")->click();
    // The clock is moved first and the step called afterwards, because a step judges by the time
    // passed whether its animation is over.
    now += 1500;
    w->Board()->ShuffleStep();
    // One card is turned for each of the three chosen entrants. The flip and the enlarged picture
    // both have to end before the next face-down card is clicked.
    for (int k = 0; k < 3; ++k) {
      CFlipCardUI* card = nullptr;
      for (int i = 0; i < w->Board()->CardCount() && !card; ++i)
        if (!w->Board()->Card(i)->Face().faceUp) card = w->Board()->Card(i);
      ASSERT_NE(card, nullptr);
      card->click();
      now += 500;
      card->FlipStep();
      now += 3000;
      w->Cover()->ZoomStep();
    }
    drawn = true;
    w->findChild<QPushButton*>("btnReset")->click();  // "抽签完成"
  };
  std::function<void(int)> choose = [&](int tries) {
    auto* d = qobject_cast<CBallotSet*>(QApplication::activeModalWidget());
    if (!d) {
      if (tries > 0) QTimer::singleShot(10, [&, tries] { choose(tries - 1); });
      return;
    }
    for (int i = 0; i < 3; ++i) d->findChild<QPushButton*>("1164")->click();
    auto* chosen = d->findChild<QTableWidget*>("1015");
    ASSERT_EQ(chosen->rowCount(), 3);
    // The draw window opens from within the next click, so its driver has to be queued before the
    // button is pressed.
    QTimer::singleShot(0, [&] { draw(100); });
    d->findChild<QPushButton*>("1")->click();
  };
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "manualDrawMenu");
    QAction* onStage = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8("运动员上台自主抽签")) onStage = a;
    ASSERT_NE(onStage, nullptr);
    ASSERT_TRUE(onStage->isEnabled());
    // The popup is hidden before its action is triggered, so that it does not remain the active
    // window over the dialogs that follow.
    menu->hide();
    QTimer::singleShot(0, [&] { choose(100); });
    onStage->trigger();
  });
  // The ids are taken before the draw, since the numbers are what the draw changes.
  for (int n = 1; n <= 3; ++n) chosenIds.push_back(ByNumber(n)->id);
  v->findChild<QPushButton*>("manualDrawButton")->click();
  Settle(200);
  // The clock function refers to a local variable, so it is removed before an assertion can end
  // the test.
  lots::SetClock(nullptr);
  ASSERT_TRUE(drawn);
  // The three chosen hold 1, 2 and 3 among them, in memory and in the file;
  // the others kept theirs.
  std::vector<int> numbers;
  for (int id : chosenIds) {
    const int inFile = Scalar("SELECT number FROM achievement WHERE id=?", {id});
    int inMemory = 0;
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->id == id) inMemory = p->number;
    EXPECT_EQ(inFile, inMemory) << id;
    numbers.push_back(inFile);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  // Across the whole group the numbers still run from 1 to 5 with no gap and no duplicate.
  EXPECT_EQ(Column("number", Group()->id), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(v->Model()->At(0)->number, 1);  // sorted by the new numbers
}
