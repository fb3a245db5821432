// The team roster and the duplicate check of downloaded entrants, on
// competition files made in the test's data folder and checked through SQLite.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QListWidget>
#include <QWizard>
#include <chrono>
#include <map>
#include <thread>
#include <xlsxwriter.h>
#include <set>
#include <sqlite3.h>

#include "bars_support.h"
#include "datastore/Connection.h"
#include "duplicate_check.h"
#include "entry_sync.h"
#include "fake_platform.h"
#include "find_dialog.h"
#include "library_engines.h"
#include "matchedit/EditHooks.h"
#include "name_list_view.h"
#include "match_creation.h"
#include "rosterimport/Wizard.h"
#include "webpublish/WebRequest.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "troop_list_view.h"

namespace {

// ---- texts, on records alone ----

TEST(TroopListModel, CellTexts) {
  // These two settings together turn on lettered teams and the members' K column. Team 1 is shown
  // as A, team 2 as B, and the second member of team 1 as A2.
  fGroup g;
  g.BpType = 5;
  g.Match.eventType = 2;
  player team, m1, m2;
  team.number = 1;
  team.name = "红队";
  team.AppendMember(&m1);
  team.AppendMember(&m2);
  m1.K = 20;
  player team2;
  team2.number = 2;
  // A team row is asked for with no parent and position 0, a member row with its team and a
  // position counted from 1.
  auto T = [&](const player& p, int c) { return CTroopListModel::CellText(&p, nullptr, 0, c, &g); };
  auto M = [&](const player& p, int pos, int c) { return CTroopListModel::CellText(&p, &team, pos, c, &g); };
  EXPECT_EQ(T(team, 1), "A");
  EXPECT_EQ(T(team2, 1), "B");
  EXPECT_EQ(M(m1, 1, 1), "A1");
  EXPECT_EQ(M(m2, 2, 1), "A2");
  EXPECT_EQ(T(team, 0), "红队[2]");
  team.bSeeds = 1;
  EXPECT_EQ(T(team, 0), "*红队[2]");
  // Each row changes the records and then reads one cell. The changes pile up, so the order of the
  // rows matters: eventType stays 1 and BpType stays 0 for the rows after those that set them.
  struct Case {
    std::function<void()> set;
    std::function<std::string()> text;
    std::string want;
  } cases[] = {
      {[&] { team.bCompos = 1; }, [&] { return T(team, 3); }, "不参于"},
      {[&] { team.bCompos = 0; team.CompH = true; }, [&] { return T(team, 3); }, "置首"},
      {[&] { team.CompH = false; }, [&] { return T(team, 3); }, ""},
      {[&] { m1.bCompos = 1; }, [&] { return M(m1, 1, 3); }, "×"},
      {[&] { m1.bCompos = 0; }, [&] { return M(m1, 1, 3); }, ""},
      {[] {}, [&] { return T(team, 11); }, "0"},
      // The team's points already count its current round's 2: not twice.
      {[&] {
         // The round record holds 1.5 points before the round and 2 for it, and the team's total
         // is already 3.5. Adding the round again would show 5.5.
         auto* r = new Rival;
         r->integral = 1.5f;
         r->score = 2;
         team.integral = 3.5f;
         team.AppendRival(r);
       }, [&] { return T(team, 11); }, "3.5"},
      {[] {}, [&] { return M(m1, 1, 11); }, ""},
      {[] {}, [&] { return M(m1, 1, 26); }, "20.00"},
      {[&] { g.Match.eventType = 1; }, [&] { return M(m1, 1, 26); }, ""},
      {[&] { g.BpType = 0; }, [&] { return T(team, 1); }, "1"},
      {[] {}, [&] { return M(m1, 1, 1); }, ""},
      {[&] { m1.summation = 2; }, [&] { return M(m1, 1, 19); }, "2.00"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    cases[i].set();
    EXPECT_EQ(cases[i].text(), cases[i].want) << "case " << i;
  }
  // The captions must match the column count. The heading of column 12 depends on the kind of team
  // game, which is why it is read again after ToopType changes.
  EXPECT_EQ(CTroopListModel::Captions(&g).size(), size_t(kTroopListColumns));
  EXPECT_EQ(CTroopListModel::Captions(&g)[12], "局分");
  g.ToopType = 2;
  EXPECT_EQ(CTroopListModel::Captions(&g)[12], "级分");
  EXPECT_EQ(CTroopListModel::Captions(&g)[34], "局数");
  // The members are stack records that the team merely links to, so the links are dropped before
  // any of them goes.
  team.ClearMembers();
}

// The random source is passed in, so the order can be predicted. A source that returns 0 keeps 7,
// 3, 9, 5. One that returns n - 1 gives 5, 9, 3, 7, as taking the last remaining member each time
// would. Sorting by entry then orders by id, whatever the shuffle did.
TEST(TroopListModel, MemberOrder) {
  player team;
  player m[4];
  const int ids[4] = {7, 3, 9, 5};
  for (int i = 0; i < 4; ++i) {
    m[i].id = ids[i];
    team.AppendMember(&m[i]);
  }
  auto order = [&] {
    std::vector<int> out;
    for (diskplaer* d = team.MemberHead; d; d = d->next) out.push_back(d->pPlayer->id);
    return out;
  };
  ShuffleMembers(&team, [](int) { return 0; });
  EXPECT_EQ(order(), (std::vector<int>{7, 3, 9, 5}));
  ShuffleMembers(&team, [](int n) { return n - 1; });
  EXPECT_EQ(order(), (std::vector<int>{5, 9, 3, 7}));
  SortMembersByEntry(&team);
  EXPECT_EQ(order(), (std::vector<int>{3, 5, 7, 9}));
  team.ClearMembers();
}

// ---- the view on a fixture team group ----

class TroopListTest : public bars::BarsTest {
 protected:
  // The base class runs first because the path is built from the data folder it provides.
  void SetUp() override {
    BarsTest::SetUp();
    path = pf::JoinPath(dat, "teams.kvex");
  }
  // The view works on the data manager of the base fixture, so it is destroyed before that fixture
  // is taken down.
  void TearDown() override {
    view.reset();
    BarsTest::TearDown();
  }
  // Three teams "队1".."队3" of two members: 队1 holds 选手1 and 选手4.
  void Make(short bpType = 0, short doneBout = -1) {
    // A doneBout of -1 means the match has not been created, and 0 that it exists with no round
    // finished. The six players are dealt to the teams in turn, so 队2 holds 选手2 and 选手5, and 队3
    // holds 选手3 and 选手6.
    me::fixture::GroupSpec g;
    g.doneBout = doneBout;
    g.ToopType = 1;
    g.BpType = bpType;
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = {g};
    spec.perGroup = [](CDateBise& d, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 6;
      e.teams = 3;
      e.teamRecords = true;
      return !me::fixture::AddEntrants(d, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    db.CloseMDB(true);
    ASSERT_TRUE(Open(path));
  }
  // Created on first use, so Make or Open has to come before the first call. The data manager is
  // set before OnInitialUpdate, which fills the view from it.
  CTroopListView& View() {
    if (!view) {
      view = std::make_unique<CTroopListView>();
      view->SetDataManager(Dm());
      view->OnInitialUpdate();
    }
    return *view;
  }
  QPushButton* Button(const char* name) { return View().findChild<QPushButton*>(name); }
  // Looks in the loaded list, not in the file, and returns null when no team has the name. Tests
  // compare this with Scalar or Text to see that memory and file agree.
  player* Team(const std::string& name) {
    for (player* t = Dm()->TroopHead; t; t = t->next)
      if (t->name == name) return t;
    return nullptr;
  }
  player* Entrant(const std::string& name) {
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->name == name) return p;
    return nullptr;
  }
  // Reads the first value of a query through the program's own open connection, so it sees what
  // the command under test has stored.
  std::string Text(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsString();
  }
  // A value that is missing reads as 0, the same as a stored 0, so the tests ask for COUNT(*) when
  // the question is whether a record exists.
  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(0);
  }
  // Gives the members in the order of the team's chain. A team that does not exist gives the same
  // empty list as a team without members.
  std::vector<std::string> Members(const std::string& team) {
    std::vector<std::string> out;
    if (player* t = Team(team))
      for (diskplaer* d = t->MemberHead; d; d = d->next) out.push_back(d->pPlayer->name);
    return out;
  }

  std::string path;
  std::unique_ptr<CTroopListView> view;
};

TEST_F(TroopListTest, TreeAndButtonsFollowTheState) {
  // System 5 gives the lettered numbering and is also the one where adding and deleting close once
  // the match exists.
  Make(5);
  CTroopListView& v = View();
  ASSERT_EQ(v.Model()->TeamCount(), 3);
  EXPECT_EQ(v.Model()->MemberCount(0), 2);
  auto cell = [&](const QModelIndex& i, int c) { return i.siblingAtColumn(c).data().toString().toStdString(); };
  const QModelIndex t0 = v.Model()->index(0, 0);
  EXPECT_EQ(cell(t0, 1), "A");
  EXPECT_EQ(cell(v.Model()->index(1, 0, t0), 1), "A2");
  EXPECT_TRUE(v.Tree()->isExpanded(t0));
  // Not started: numbering open, the hand numbering hidden for a team tournament.
  EXPECT_TRUE(Button("manualDrawButton")->isHidden());
  EXPECT_TRUE(Button("addButton")->isEnabled());
  EXPECT_TRUE(Button("deleteButton")->isEnabled());
  EXPECT_EQ(Button("createMatchButton")->text(), "创建比赛");
  EXPECT_TRUE(Button("downloadButton")->isEnabled());
  // Setting doneBout to 0 stands for a created match. Editing stays open, while import and
  // download close and the create button turns into the one that clears the pairings.
  Group()->doneBout = 0;
  v.RefreshButtons();
  EXPECT_FALSE(Button("addButton")->isEnabled());
  EXPECT_FALSE(Button("deleteButton")->isEnabled());
  EXPECT_TRUE(Button("editButton")->isEnabled());
  EXPECT_FALSE(Button("importButton")->isEnabled());
  EXPECT_FALSE(Button("downloadButton")->isEnabled());
  EXPECT_EQ(Button("createMatchButton")->text(), "清空对阵信息");
  // Under system 0 the same created match still takes new entrants, so adding opens again and the
  // manual draw button appears.
  Group()->BpType = 0;
  v.RefreshButtons();
  EXPECT_TRUE(Button("addButton")->isEnabled());
  EXPECT_FALSE(Button("manualDrawButton")->isHidden());
  // The lock overrides what the state of the match would allow.
  Dm()->Lock = 1;
  v.RefreshButtons();
  for (const char* b : {"addButton", "editButton", "createMatchButton", "deleteButton"})
    EXPECT_FALSE(Button(b)->isEnabled()) << b;
  Dm()->Lock = 0;
  // An online event takes entrants from the download only.
  Dm()->pSysParameter->platform_id = 1;
  v.OnAdd();
  EXPECT_EQ(pf::test::Ui()->LastText(), "这是网赛，只能通过报名下载增加名单");
}

TEST_F(TroopListTest, DeletingATeamAndAMember) {
  Make();
  CTroopListView& v = View();
  // The question names the number, the team and its member count. Cancel must leave all three
  // teams in place.
  v.Select(Team("队1"));
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  v.OnDelete();
  EXPECT_EQ(pf::test::Ui()->LastText(), "\"编号:1\n团队:队1 \n 当前成员数 2 \n是否要删除?\"");
  EXPECT_EQ(Dm()->TroopSum, 3);
  pf::test::Ui()->SetNextAnswer(IDOK);
  v.OnDelete();
  EXPECT_EQ(Dm()->TroopSum, 2);
  // Deleting a team takes its members with it, and the teams behind it move up to close the gap:
  // 队2 goes from 2 to 1 and 队3 from 3 to 2.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name IN ('队1','选手1','选手4')"), 0);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='队2'"), 1);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='队3'"), 2);
  EXPECT_EQ(v.Model()->TeamCount(), 2);
  EXPECT_EQ(v.Model()->index(0, 1).data().toString(), "1");
  // A member.
  v.Select(Entrant("选手2"));
  pf::test::Ui()->SetNextAnswer(IDOK);
  v.OnDelete();
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "注意你正在删除选手");
  EXPECT_EQ(Members("队2"), (std::vector<std::string>{"选手5"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='选手2'"), 0);
  // The team's own row has to be refreshed as well, since its label carries the member count.
  EXPECT_EQ(v.Model()->index(0, 0).data().toString(), "队2[1]");
}

TEST_F(TroopListTest, EditingATeam) {
  Make();
  CTroopListView& v = View();
  // The rows run one after another on the same file. The first swaps 队1 and 队3, so 队3 holds 1, and
  // the second swaps them back. With three teams just 1 to 3 are valid numbers: 0, -2 and 4 are
  // dropped without a message, while a name already taken brings one up.
  struct Case {
    int number;
    std::string name;
    int wantNumber;   // of 队1 (or its new name) afterwards
    int wantOther;    // of 队3 afterwards
    std::string wantName;
    std::string message;
  } cases[] = {
      {3, "队1", 3, 1, "队1", ""},   // another team's number: swap
      {1, "队1", 1, 3, "队1", ""},   // and back
      {0, "队1", 1, 3, "队1", ""},   // free numbers are refused
      {-2, "队1", 1, 3, "队1", ""},
      {4, "队1", 1, 3, "队1", ""},
      {1, "队2", 1, 3, "队1", "团队不可同名!"},
      {1, "蓝队", 1, 3, "蓝队", ""},
  };
  for (const Case& c : cases) {
    pf::test::Ui()->Clear();
    // The last row renames the team, so it is looked up under either name.
    player* t = Team("队1") ? Team("队1") : Team("蓝队");
    v.Select(t);
    // Stands in for the edit dialog. It writes into the record it is given, as the dialog would,
    // and returns 1 for OK.
    v.SetRoopEdit([&](player* team, int, int& order) {
      team->number = c.number;
      team->name = c.name;
      order = 0;
      return 1;
    });
    v.OnEdit();
    EXPECT_EQ(t->name, c.wantName) << c.number << c.name;
    EXPECT_EQ(t->number, c.wantNumber) << c.number << c.name;
    EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name=?", {c.wantName}), c.wantNumber);
    EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='队3'"), c.wantOther);
    // No message at all is compared as an empty text, which lets one column cover both outcomes.
    EXPECT_EQ(pf::test::Ui()->Count() ? pf::test::Ui()->LastText() : "", c.message);
  }
  // The rename reached every member.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE troop='蓝队' AND iType=0"), 2);
}

TEST_F(TroopListTest, EditingAMember) {
  Make();
  CTroopListView& v = View();
  player* p = Entrant("选手1");
  v.Select(p);
  // 5 belongs to 选手5, so the two swap and 选手5 takes number 1.
  v.SetPlayEdit([](player* m, int, int) {
    m->number = 5;
    return 1;
  });
  v.OnEdit();
  EXPECT_EQ(p->number, 5);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='选手5'"), 1);
  // 40 lies beyond the six entrants, so the edit is dropped and the number from the swap stays.
  v.SetPlayEdit([](player* m, int, int) {
    m->number = 40;
    return 1;
  });
  v.OnEdit();
  EXPECT_EQ(p->number, 5);
  // A new unit moves it under that team, made when missing.
  v.SetPlayEdit([](player* m, int, int) {
    m->troop = "新队";
    return 1;
  });
  v.OnEdit();
  EXPECT_EQ(Members("队1"), (std::vector<std::string>{"选手4"}));
  // The move has to show in the old team's chain, the new team's chain, the member's stored unit
  // and the tree, which now has a fourth team.
  EXPECT_EQ(Members("新队"), (std::vector<std::string>{"选手1"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='新队' AND iType=1"), 1);
  EXPECT_EQ(Text("SELECT troop FROM achievement WHERE name='选手1'"), "新队");
  EXPECT_EQ(v.Model()->TeamCount(), 4);
}

TEST_F(TroopListTest, AMemberAddedAfterTheStartSitsOut) {
  // The second 0 makes a match that already exists, with round 1 set as the current one.
  Make(0, 0);
  Dm()->CurBout = 1;
  CTroopListView& v = View();
  v.SetPlayEdit([](player* m, int unitEditable, int unitTypedFreely) {
    // A member of one of the teams there are.
    EXPECT_EQ(unitEditable, 1);
    EXPECT_EQ(unitTypedFreely, 0);
    m->name = "迟到者";
    m->troop = "队2";
    return 1;
  });
  v.OnAddMember();
  player* p = Entrant("迟到者");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Members("队2").back(), "迟到者");
  const int id = Scalar("SELECT id FROM achievement WHERE name='迟到者'");
  // The phone left empty is stored as a single space.
  EXPECT_EQ(Text("SELECT TEL FROM achievement WHERE id=?", {id}), " ");
  // The late member gets a record for the current round with seat -1 and result 5, the mark for
  // sitting out, so the round has an entry for every one of the team's members.
  EXPECT_EQ(Scalar("SELECT Seat FROM Rival WHERE playid=? AND Bout=1", {id}), -1);
  EXPECT_EQ(Scalar("SELECT result FROM Rival WHERE playid=? AND Bout=1", {id}), 5);
}

TEST_F(TroopListTest, MemberOrderNumbersAcrossTeams) {
  Make(5);
  CTroopListView& v = View();
  // The source that returns n - 1 reverses each team's members and makes the draw predictable.
  v.SetRandom([](int n) { return n - 1; });
  pf::test::Ui()->SetNextAnswer(IDYES);
  v.OnMemberOrder(true);
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "队员序号抽签");
  EXPECT_EQ(Members("队1"), (std::vector<std::string>{"选手4", "选手1"}));
  // Numbers run on from team to team: 队1 gets 1 and 2, 队2 gets 3 and 4, 队3 gets 5 and 6. With each
  // team reversed, 选手4 opens the list with 1 and 选手6 is the first of 队3 with 5.
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='选手4'"), 1);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='选手6'"), 5);
  pf::test::Ui()->SetNextAnswer(IDYES);
  // Passing false puts the members back in entry order and numbers them again, so 选手4 is second in
  // 队1 and 选手2 opens 队2 with 3.
  v.OnMemberOrder(false);
  EXPECT_EQ(Members("队1"), (std::vector<std::string>{"选手1", "选手4"}));
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='选手4'"), 2);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='选手2'"), 3);
}

TEST_F(TroopListTest, FindRunsForwardWithoutWrap) {
  Make();
  CTroopListView& v = View();
  // Without a current row the search starts at the first team. It walks the tree from top to
  // bottom, each team followed by its members, so the hits for 选手 after 队2 are 2, 5 and 3.
  v.Tree()->setCurrentIndex({});
  EXPECT_TRUE(v.FindNext("队2", false, false));
  EXPECT_EQ(v.Selected(), Team("队2"));
  // From a found team to its first member.
  EXPECT_TRUE(v.FindNext("选手", false, false));
  EXPECT_EQ(v.Selected(), Entrant("选手2"));
  EXPECT_TRUE(v.FindNext("选手", false, false));
  EXPECT_EQ(v.Selected(), Entrant("选手5"));
  EXPECT_TRUE(v.FindNext("选手", false, false));
  EXPECT_EQ(v.Selected(), Entrant("选手3"));
  EXPECT_TRUE(v.FindNext("选手6", true, false));
  // 选手1 stands above the current row. The search fails at the end of the tree, and that failure is
  // what makes the next call start again from the top.
  EXPECT_FALSE(v.FindNext("选手1", true, false));  // no wrap
  EXPECT_TRUE(v.FindNext("选手1", true, false));   // again from the first team
  EXPECT_EQ(v.Selected(), Entrant("选手1"));
}

// ---- the duplicate check ----

TEST_F(TroopListTest, DuplicatesAreFoundByIdNumberOrName) {
  // The identity number decides first, whatever name and unit say. Otherwise the name is compared
  // without its blanks, and in a team group the unit must agree too: 选手2 of 队3 is a new person
  // there but a duplicate in an individual group.
  Make();
  Entrant("选手1")->IDNumber = "110105199001010010";
  // A stored blank must count as no number, or the rows with an empty number would match this
  // entrant.
  Entrant("选手2")->IDNumber = " ";
  player d;
  struct Case {
    std::string name, troop, id;
    bool team;
    std::string want;
  } cases[] = {
      {"某人", "队9", "110105199001010010", true, "选手1"},
      {"选 手2", "队2", "", true, "选手2"},
      {" 选手2 ", "队2", "", false, "选手2"},
      {"选手2", "队3", "", true, ""},
      {"选手2", "队3", "", false, "选手2"},
      {"无名", "队1", "", false, ""},
  };
  for (const Case& c : cases) {
    d.name = c.name;
    d.troop = c.troop;
    d.IDNumber = c.id;
    player* hit = FindSameEntrant(Dm()->PlayerHead, &d, c.team);
    EXPECT_EQ(hit ? hit->name : "", c.want) << c.name << c.troop;
  }
}

TEST_F(TroopListTest, TheChoiceIsKeptForTheRestOfADownload) {
  Make();
  // Choices 2 and 0 are both tried because 0 could be mistaken for no choice having been made yet.
  for (int kept : {2, 0}) {
    DuplicateState state;
    int asked = 0;
    DuplicateCheck check;
    check.teamGroup = true;
    // Setting rest to 1 stands for ticking the box that applies the choice to the rest. The choice
    // is then kept in state, so the second duplicate gets the same answer without being asked.
    check.ask = [&](player*, player*, int& rest) {
      ++asked;
      rest = 1;
      return kept;
    };
    player a, b;
    a.name = "选手1";
    a.troop = "队1";
    b.name = "选手2";
    b.troop = "队2";
    EXPECT_EQ(FindDuplicateEntrant(*Dm(), &a, state, check), kept);
    EXPECT_EQ(FindDuplicateEntrant(*Dm(), &b, state, check), kept);
    EXPECT_EQ(asked, 1);
    // Once the match exists a team group takes no new entrant.
    check.matchExists = true;
    player c;
    c.name = "新人";
    EXPECT_EQ(FindDuplicateEntrant(*Dm(), &c, state, check), -1);
  }
  DuplicateState state;
  DuplicateCheck check;
  // Cancelling returns -1 and leaves rest alone, so nothing is kept for the entrants that follow.
  check.ask = [](player*, player*, int&) { return -1; };
  player a;
  a.name = "选手3";
  EXPECT_EQ(FindDuplicateEntrant(*Dm(), &a, state, check), -1);
  EXPECT_FALSE(state.applyToRest);
}

TEST_F(TroopListTest, OverwriteCopiesTheFieldsAndKeepsThePhotoUntilANewOneArrived) {
  Make();
  player* old = Entrant("选手1");
  const unsigned char oldPhoto[] = {1, 2, 3};
  // Three bytes, against four in the later fetch, so the size alone tells which photo is held.
  old->photo.Assign(oldPhoto, 3);
  player d;
  d.name = "选手1";
  d.troop = "队1";
  d.TEL = "139";
  d.IDNumber = "110105199001010010";
  d.Native = "北京";
  d.sex = 0;
  d.IRating = 1700;
  d.RRating = "一级";
  d.K = 15;
  DuplicateCheck check;
  check.teamGroup = true;
  // Choice 1 overwrites the entrant already there with the downloaded fields.
  check.ask = [](player*, player*, int&) { return 1; };
  check.photoUrl = "http://127.0.0.1:1/p.jpg";
  bool fetchOk = false;
  // Replaces the download from photoUrl, so no connection is made. fetchOk is captured by
  // reference and switches the result between calls.
  check.fetchPhoto = [&](const std::string&, PictureBlob& b) {
    const unsigned char bytes[] = {9, 9, 9, 9};
    if (fetchOk) b.Assign(bytes, 4);
    return fetchOk;
  };
  DuplicateState state;
  EXPECT_EQ(FindDuplicateEntrant(*Dm(), &d, state, check), 1);
  const int id = old->id;
  auto field = [&](const char* col) { return Text(std::string("SELECT ") + col + " FROM achievement WHERE id=?", {id}); };
  EXPECT_EQ(field("TEL"), "139");
  EXPECT_EQ(field("IDNumber"), "110105199001010010");
  EXPECT_EQ(field("Native"), "北京");
  EXPECT_EQ(Scalar("SELECT sex FROM achievement WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT IRating FROM achievement WHERE id=?", {id}), 1700);
  EXPECT_EQ(field("RRating"), "一级");
  EXPECT_EQ(Scalar("SELECT K FROM achievement WHERE id=?", {id}), 15);
  // The fetch failed: the old photo stays.
  EXPECT_EQ(old->photo.nSize, 3u);
  fetchOk = true;
  EXPECT_EQ(FindDuplicateEntrant(*Dm(), &d, state, check), 1);
  EXPECT_EQ(old->photo.nSize, 4u);
  // The photo has to reach the file as well as the loaded record.
  EXPECT_EQ(Scalar("SELECT length(photo) FROM achievement WHERE id=?", {id}), 4);
  // No address: the photo goes.
  check.photoUrl.clear();
  // An empty address means the entrant has no photo any more, unlike a failed fetch, which says
  // nothing about it.
  EXPECT_EQ(FindDuplicateEntrant(*Dm(), &d, state, check), 1);
  EXPECT_EQ(old->photo.nSize, 0u);
}

TEST_F(TroopListTest, TheDialogGivesItsChoice) {
  player a, b;
  a.name = "甲";
  a.troop = "队1";
  a.IDNumber = "X1";
  b.name = "乙";
  b.troop = "队2";
  b.IDNumber = "X2";
  // The first record is the downloaded one and the second the one already in the roster, yet the
  // text names the existing one first. The third argument hides button1161 when it is true.
  CRepetitionsCheckDlg dlg(&a, &b, true);
  EXPECT_EQ(dlg.findChild<QLabel*>("text1159")->text().toStdString(),
            "发现重名\n原表内已有 乙 [单位：队2 X2]\n现在 甲 [单位：队1 X1]");
  EXPECT_TRUE(dlg.findChild<QPushButton*>("button1161")->isHidden());
  dlg.findChild<QCheckBox*>("check1160")->setChecked(true);
  dlg.findChild<QPushButton*>("button1162")->click();
  EXPECT_EQ(dlg.Choice(), 2);
  EXPECT_EQ(dlg.ApplyToRest(), 1);
  // A second dialog is needed for the cancel path, as the first has already been closed with a
  // choice.
  CRepetitionsCheckDlg cancel(&a, &b, false);
  cancel.findChild<QPushButton*>("cancelButton")->click();
  EXPECT_EQ(cancel.Choice(), -1);
  EXPECT_EQ(cancel.result(), QDialog::Rejected);
}

}  // namespace

// ---- the download and the synchronisation ----

namespace {

// Answers from a script: the rating requests in order, each id's reply.
class ScriptedPlatform : public EntryPlatform {
 public:
  // Answers every request with the same title and success, as these tests are about ratings.
  int GetUserLevel(const std::string&, std::string& title, const std::string&) override {
    title = "一级";
    return 0;
  }
  // The request is recorded before the reply is looked up, so failed ones appear in asked too. An
  // id without a scripted reply succeeds with 1800 and 20; any other code leaves rating and k as
  // the caller set them.
  int GetRating(const std::string& id, int, int, float& rating, float& k) override {
    asked.push_back(id);
    const auto it = replies.find(id);
    const int r = it == replies.end() ? 0 : it->second;
    if (r == 0) {
      rating = 1800;
      k = 20;
    }
    return r;
  }
  // Keyed by the id as it is asked. A positive code means that the platform knows no rating, a
  // negative one that it gave no answer.
  std::map<std::string, int> replies;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(TroopListTest, LevelSynchronisation) {
  Make();
  const std::string key = RatingKey(Group()->id);
  int n = 0;
  // The blanks around each id must be gone before it is asked, because the scripted replies use
  // the bare form.
  for (player* p = Dm()->PlayerHead; p; p = p->next) p->IDNumber = " id" + std::to_string(++n) + " ";
  // The rating kind 5 and above have no ratings.
  Group()->Match.eventType = 5;
  ScriptedPlatform none;
  EXPECT_EQ(LevelSyncIndividuals(*Dm(), none), -1);
  EXPECT_EQ(LevelSyncTeams(*Dm(), none), -1);
  EXPECT_TRUE(none.asked.empty());
  Group()->Match.eventType = 2;
  // An individual run stops at the first failed request: with id3 failing, just 选手1 and 选手2 are
  // rated. A team run gives up one team at a time: id1 fails, so 选手4 of the same team is not rated
  // either, while 队2 and 队3 are. The key is set only after a run without a failed request.
  struct Case {
    bool teams;
    std::map<std::string, int> replies;
    bool keySet;
    std::vector<std::string> rated;  // entrants given 1800 (or 1500 for "known none")
  } cases[] = {
      // A reply of "none known" stores 1500 and 25.
      {false, {{"id2", 1}}, true, {"选手1", "选手2", "选手3", "选手4", "选手5", "选手6"}},
      // No reply half way: the earlier ones keep their values, the key stays unset.
      {false, {{"id3", -1}}, false, {"选手1", "选手2"}},
      // Teams: a team that stops answering is left, the next goes on, no key.
      {true, {{"id1", -1}}, false, {"选手2", "选手5", "选手3", "选手6"}},
      {true, {}, true, {"选手1", "选手4", "选手2", "选手5", "选手3", "选手6"}},
  };
  for (const Case& c : cases) {
    // The key and all ratings are cleared for each row, so a value above 0 can come only from this
    // run.
    Dm()->SetWebTB(key, 0);
    for (player* p = Dm()->PlayerHead; p; p = p->next) p->IRating = 0;
    ScriptedPlatform link;
    link.replies = c.replies;
    EXPECT_EQ(c.teams ? LevelSyncTeams(*Dm(), link) : LevelSyncIndividuals(*Dm(), link), 0);
    EXPECT_EQ(Dm()->GetWebTB(key), c.keySet ? 1 : 0) << c.teams << c.replies.size();
    std::vector<std::string> rated;
    for (player* t = Dm()->TroopHead; t; t = t->next)
      for (diskplaer* d = t->MemberHead; d; d = d->next)
        if (d->pPlayer->IRating > 0) rated.push_back(d->pPlayer->name);
    // Both lists are sorted because walking the teams gives 选手1, 选手4, 选手2 and so on, not the order
    // of entry.
    std::sort(rated.begin(), rated.end());
    std::vector<std::string> want = c.rated;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rated, want) << c.teams << c.replies.size();
  }
  EXPECT_EQ(Entrant("选手2")->IRating, 1800);
  EXPECT_EQ(Scalar("SELECT IRating FROM achievement WHERE name='选手2'"), 1800);
  Dm()->SetWebTB(key, 0);
  ScriptedPlatform known;
  // Code 3 has to be treated like code 1, as no known rating: 1500 and 25 are stored.
  known.replies = {{"id2", 3}};
  LevelSyncIndividuals(*Dm(), known);
  EXPECT_EQ(Entrant("选手2")->IRating, 1500);
  EXPECT_EQ(Entrant("选手2")->K, 25);
  EXPECT_EQ(Entrant("选手1")->IDNumber, "id1");  // trimmed in place
}

TEST_F(TroopListTest, DownloadedEntrantsJoinTheirTeams) {
  Make();
  CTroopListView& v = View();
  const std::string key = RatingKey(Group()->id);
  // An empty individual download still marks the ratings as synchronised.
  std::vector<DownloadedEntrant> empty;
  // The default settings describe an individual download, which is the kind that sets the key.
  EntryDownload ind;
  EXPECT_EQ(DownloadEntries(*Dm(), empty, ind), 0);
  EXPECT_EQ(Dm()->GetWebTB(key), 1);
  Dm()->SetWebTB(key, 0);
  ScriptedPlatform link;
  std::vector<DownloadedEntrant> list;
  // Each entry owns its record through a unique_ptr, so the entries are moved into the list and
  // not copied.
  auto add = [&](const std::string& name, const std::string& troop, const std::string& id) {
    DownloadedEntrant d;
    d.record = std::make_unique<player>();
    d.record->name = name;
    d.record->troop = troop;
    d.record->IDNumber = id;
    list.push_back(std::move(d));
  };
  add("新甲", "队1", "110105199001010010");
  add("新乙", "新队", "not-an-id");
  add("选手2", "队2", "");  // already there: skipped
  EntryDownload how;
  how.teamGroup = true;
  how.platform = &link;
  // Choice 2 keeps the entrant already there and skips the downloaded one.
  how.ask = [](player*, player*, int&) { return 2; };
  how.addRow = [&](player* p) { v.AddMemberRow(p); };
  // Returns the number of entrants added, so the skipped duplicate leaves 2.
  EXPECT_EQ(DownloadEntries(*Dm(), list, how), 2);
  // Only the well-formed identity number is sent to the platform; 新乙 joins a team but keeps rating
  // 0.
  EXPECT_EQ(link.asked, (std::vector<std::string>{"110105199001010010"}));
  EXPECT_EQ(Entrant("新甲")->IRating, 1800);
  EXPECT_EQ(Entrant("新乙")->IRating, 0);
  EXPECT_EQ(Members("队1").back(), "新甲");
  EXPECT_EQ(Members("新队"), (std::vector<std::string>{"新乙"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='选手2'"), 1);
  EXPECT_EQ(Dm()->GetWebTB(key), 0);  // team downloads set no key
}

TEST_F(TroopListTest, TheFrameShowsTheTeamRosterAndItsCount) {
  Make();
  // Here the frame makes and owns the view, unlike the one from View(), so the status bar counters
  // can be checked along with the tree.
  Frame().OnSwitchPane(0, 11);
  bars::Settle(30);
  auto* v = qobject_cast<CTroopListView*>(Frame().RightPane());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "参赛团队:3");
  // A member through the add button's menu, then deleted through its button.
  v->SetPlayEdit([](player* m, int, int) {
    m->name = "新队员";
    m->troop = "队3";
    return 0;
  });
  v->OnAddMember();  // cancelled: nothing stored
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='新队员'"), 0);
  int runs = 0;
  // After a stored member the editor is offered again for the next one. The counter accepts the
  // first call and cancels the second, which ends the round of entries.
  v->SetPlayEdit([&](player* m, int, int) {
    m->name = "新队员";
    m->troop = "队3";
    return ++runs == 1 ? 1 : 0;  // one member, then the next entry is cancelled
  });
  v->OnAddMember();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='新队员' AND troop='队3'"), 1);
  EXPECT_EQ(v->Model()->index(2, 0).data().toString(), "队3[3]");
  EXPECT_EQ(v->Selected(), Entrant("新队员"));
  pf::test::Ui()->SetNextAnswer(IDOK);
  v->findChild<QPushButton*>("deleteButton")->click();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='新队员'"), 0);
  EXPECT_EQ(v->Model()->index(2, 0).data().toString(), "队3[2]");
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), pf::Format(pf::LoadStr(62560).c_str(), 6));

  // A team from the wizard (the add button's menu item).
  v->SetTeamWizard([](player& team, int&, player*& members) {
    team.number = 4;
    team.name = "第四队";
    members = new player;
    members->name = "第四甲";
    return 1;
  });
  v->OnAddTeam();
  bars::Settle(20);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1 AND name='第四队'"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0 AND troop='第四队' AND name='第四甲'"), 1);
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "参赛团队:4");
  EXPECT_EQ(v->Model()->TeamCount(), 4);
}

namespace {

// Runs `act` on the next shown modal window of class `cls`.
void OnModal(const char* cls, std::function<void(QWidget*)> act) {
  // A modal dialog blocks the click that opens it, so its driver has to be armed beforehand. The
  // timer keeps firing inside the dialog's own event loop and looks for the window every 10 ms.
  // The pointer cls is kept, not copied, so it has to outlive the timer; the callers pass
  // literals.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, cls, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !(w->inherits(cls) || w->objectName() == cls)) return;
    // The timer is stopped before act runs, since act may open another dialog whose event loop
    // would otherwise fire it again.
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

// Picks the item `text` of the next pop-up menu named `menuName`.
void OnMenu(const char* menuName, const QString& text) {
  // Works like OnModal, but waits for a pop-up menu, which blocks its opener in the same way.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, menuName, text] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != menuName) return;
    timer->stop();
    timer->deleteLater();
    for (QAction* a : menu->actions())
      if (a->text() == text) {
        // The menu is closed before the action runs, so it is no longer the active pop-up when the
        // action opens a dialog.
        menu->hide();
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    // A missing item is reported and the menu closed, as an open pop-up would keep the test
    // waiting.
    menu->hide();
  });
  timer->start();
}

template <class W>
W* Control(QWidget* dialog, const char* id) {
  // Controls are found by object name, which in these dialogs is often a number. A missing one is
  // reported under that name.
  W* w = dialog->findChild<W*>(id);
  EXPECT_NE(w, nullptr) << id;
  return w;
}

}  // namespace

// The program's frame on a fixture team group, driven through its buttons,
// menus and dialogs by object name.
TEST_F(TroopListTest, AWizardTeamAndAMemberAreAddedAndAMemberDeletedThroughTheDialogs) {
  Make();
  Frame().OnSwitchPane(0, 11);
  bars::Settle(30);
  auto* v = qobject_cast<CTroopListView*>(Frame().RightPane());
  ASSERT_NE(v, nullptr);
  auto* tree = v->findChild<QTreeView*>("troopTree");
  ASSERT_NE(tree, nullptr);
  auto teamText = [&](int row) { return tree->model()->index(row, 0).data().toString().toStdString(); };

  // "添加" → "添加团队": the wizard with members of its own.
  bool wizardDone = false;
  // Both drivers are armed before the click further down: the menu one picks the item, and the
  // other waits for the wizard that the item opens.
  OnMenu("addMenu", QString::fromUtf8("添加团队"));
  OnModal("CNewTroopDlg", [&](QWidget* wizard) {
    // Three teams exist, so the wizard offers the next free number.
    EXPECT_EQ(Control<QLineEdit>(wizard, "1041")->text(), "4");
    // The group's teams need two members.
    for (const char* name : {"第四甲", "第四乙"}) {
      // Armed once per member, just before the button that opens the editor, because each driver
      // serves one window.
      OnModal("CNewTroopPlay", [name](QWidget* m) {
        Control<QLineEdit>(m, "1042")->setText(QString::fromUtf8(name));
        Control<QPushButton>(m, "1")->click();
        // An editor still visible after OK has refused the input. It is cancelled so that the test
        // fails with the message shown and does not hang.
        if (m->isVisible()) {
          ADD_FAILURE() << "the member editor refused: " << pf::test::Ui()->LastText();
          Control<QPushButton>(m, "2")->click();
        }
      });
      Control<QPushButton>(wizard, "1076")->click();
    }
    Control<QLineEdit>(wizard, "1042")->setText("第四队");
    // This field ends up as the team's own troop, the club, while the members' troop holds the
    // team name.
    Control<QLineEdit>(wizard, "1017")->setText("新俱乐部");
    Control<QPushButton>(wizard, "1")->click();
    wizardDone = !wizard->isVisible();
    if (!wizardDone) {
      ADD_FAILURE() << "the wizard refused: " << pf::test::Ui()->LastText();
      Control<QPushButton>(wizard, "2")->click();
    }
  });
  v->findChild<QPushButton*>("addButton")->click();
  bars::Settle(30);
  ASSERT_TRUE(wizardDone);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE iType=1 AND name='第四队' AND troop='新俱乐部'"), 4);
  // The six players already hold 1 to 6, so the two new members follow with 7 and 8.
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE iType=0 AND name='第四甲' AND troop='第四队'"), 7);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE iType=0 AND name='第四乙' AND troop='第四队'"), 8);
  EXPECT_EQ(teamText(3), "第四队[2]");
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "参赛团队:4");

  // "添加" → "添加队员": one member for the new team, then the next one
  // offered is cancelled.
  int editors = 0;
  OnMenu("addMenu", QString::fromUtf8("添加队员"));
  OnModal("CPlayEdit", [&](QWidget* m) {
    ++editors;
    Control<QLineEdit>(m, "1042")->setText("新队员");
    Control<QComboBox>(m, "1044")->setCurrentText("第四队");
    // Armed inside the first editor and before its OK, because the editor for the next member
    // comes up as soon as this one is stored.
    OnModal("CPlayEdit", [&](QWidget* next) {
      ++editors;
      Control<QPushButton>(next, "2")->click();
    });
    Control<QPushButton>(m, "1")->click();
    if (m->isVisible()) {
      ADD_FAILURE() << "the member editor refused: " << pf::test::Ui()->LastText();
      Control<QPushButton>(m, "2")->click();
    }
  });
  v->findChild<QPushButton*>("addButton")->click();
  bars::Settle(30);
  // Two editors were seen: the one filled in and the one offered after it.
  EXPECT_EQ(editors, 2);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE iType=0 AND name='新队员' AND troop='第四队'"), 9);
  EXPECT_EQ(teamText(3), "第四队[3]");
  EXPECT_EQ(Members("第四队"), (std::vector<std::string>{"第四甲", "第四乙", "新队员"}));

  // The new member deleted from its row.
  const QModelIndex team = tree->model()->index(3, 0);
  // Selects the third member of the fourth team, the one just added.
  tree->setCurrentIndex(tree->model()->index(2, 0, team));
  pf::test::Ui()->SetNextAnswer(IDOK);
  v->findChild<QPushButton*>("deleteButton")->click();
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "注意你正在删除选手");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='新队员'"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0 AND troop='第四队'"), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1"), 4);
  EXPECT_EQ(teamText(3), "第四队[2]");
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "参赛团队:4");
}

// "批量导入" on a team group: a workbook's units become teams of the tree.
TEST_F(TroopListTest, AWorkbookImportJoinsTheTeams) {
  Make();
  const std::string book = pf::JoinPath(pf::test::MakeTempDir("book"), "名单.xlsx");
  lxw_workbook* wb = workbook_new(book.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
  // The sheet has no heading row: the name is in the first column and the unit in the second. One
  // unit exists already and the other has to be made.
  const char* rows[][2] = {{"新甲", "队1"}, {"新乙", "新队"}};
  for (int r = 0; r < 2; ++r) {
    worksheet_write_string(ws, r, 0, rows[r][0], nullptr);
    worksheet_write_string(ws, r, 1, rows[r][1], nullptr);
  }
  workbook_close(wb);
  // Replaces the file dialog, so the import wizard gets the path of the workbook just written.
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
    chosen = book;
    return true;
  });
  CTroopListView& v = View();
  // An online event takes entrants from the download only.
  Dm()->pSysParameter->platform_id = 1;
  Button("importButton")->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "这是网赛，只能通过报名下载增加名单");
  Dm()->pSysParameter->platform_id = 0;
  ASSERT_TRUE(Button("importButton")->isEnabled());
  bool drove = false;
  // Queued before the click, this runs inside the wizard's own event loop while the click is still
  // blocked.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = qobject_cast<CRosterImport_Sheet*>(w);
      if (!sheet || !sheet->isVisible()) continue;
      sheet->findChild<QListWidget*>("sourceList")->setCurrentRow(3);
      sheet->next();
      sheet->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
      sheet->next();
      // Waits at most 500 rounds of 5 ms for the last page to complete. Events are handled in
      // between, since the page cannot make progress while this thread is held.
      for (int i = 0; i < 500 && !sheet->Step5()->isComplete(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Shows that the wizard was really found; without it, an import that never opened would be
      // reported only by the counts below.
      drove = true;
      sheet->button(QWizard::FinishButton)->click();
    }
  });
  Button("importButton")->click();
  ASSERT_TRUE(drove);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1 AND name='新队'"), 1);
  // The imported player goes to the end of the existing team, behind the two members it had.
  EXPECT_EQ(Members("队1"), (std::vector<std::string>{"选手1", "选手4", "新甲"}));
  EXPECT_EQ(Members("新队"), (std::vector<std::string>{"新乙"}));
  EXPECT_EQ(v.Model()->TeamCount(), 4);
  EXPECT_EQ(Dm()->TroopSum, 4);
}

// ---- teams from the wizard, pair forming, find, the platform's ratings ----

namespace {

// Numbering that returns a drawn order of the players with team forming
// chosen.
struct FormingEngines : MatchEngines {
  std::vector<player*> drawn;
  int mode = 2;
  bool HasComputerDraw() const override { return true; }
  // Hands back the prepared order together with the mode. Mode 2 asks for teams to be formed and
  // the return value 1 stands for an accepted dialog.
  int ComputerDrawTeams(player*, int, int, int, player*, std::vector<player*>& order, int& m) override {
    order = drawn;
    m = mode;
    return 1;
  }
};

}  // namespace

// A pair group of `players` players dealt over `teams` old pair teams.
void MakePairs(const std::string& path, int players, int teams) {
  // Kind 2 is the pair game, and the match is not created yet, so the numbering is still open.
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  g.ToopType = 2;
  me::fixture::EntrantsSpec e;
  e.players = players;
  e.teams = teams;
  e.teamRecords = true;
  ASSERT_TRUE(bars::MakeGroupFile(path, g, e));
}

TEST_F(TroopListTest, PairsAreFormedFromTheDrawnOrder) {
  MakePairs(path, 5, 3);
  ASSERT_TRUE(Open(path));
  auto engines = std::make_unique<FormingEngines>();
  FormingEngines* raw = engines.get();
  // The order holds pointers to loaded players, so it can be filled only after the file is open.
  // It goes through raw because the next step gives the engines away.
  for (const char* n : {"选手5", "选手2", "选手1", "选手4", "选手3"}) raw->drawn.push_back(Entrant(n));
  SetMatchEngines(std::move(engines));
  View();
  Button("computerDrawButton")->click();
  SetMatchEngines(nullptr);

  // Five players make two pairs, taken two by two from the drawn order. The third old team is
  // removed, and 选手3, last in the order, stays without a partner.
  EXPECT_EQ(Dm()->TroopSum, 2);
  EXPECT_EQ(Members("选手5,选手2"), (std::vector<std::string>{"选手5", "选手2"}));
  EXPECT_EQ(Members("选手1,选手4"), (std::vector<std::string>{"选手1", "选手4"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1"), 2);
  // A pair is named after its two members joined by a comma, and its own unit is stored as two
  // dashes.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1 AND name='选手5,选手2' AND troop='--'"), 1);
  EXPECT_EQ(Text("SELECT troop FROM achievement WHERE name='选手4'"), "选手1,选手4");
  EXPECT_NE(Entrant("选手3")->troop, "选手1,选手4");
  EXPECT_EQ(View().Model()->TeamCount(), 2);
}

// The same through the program's numbering dialog and its random draw:
// whatever the order, two pairs reuse two of the three old teams and one
// player stays out.
TEST_F(TroopListTest, PairsAreFormedThroughTheNumberingDialog) {
  MakePairs(path, 5, 3);
  ASSERT_TRUE(Open(path));
  SetMatchEngines(CreateLibraryEngines());
  View();
  bool shown = false;
  // Armed before the click, as the numbering dialog blocks it. The flag shows afterwards that the
  // dialog did appear.
  OnModal("CCodeSeleDlg", [&](QWidget* d) {
    shown = true;
    auto* forming = Control<QRadioButton>(d, "radio10018");
    EXPECT_EQ(forming->text(), "随机组队");
    forming->click();
    Control<QPushButton>(d, "buttonOK")->click();
  });
  Button("computerDrawButton")->click();
  SetMatchEngines(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Dm()->TroopSum, 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1"), 2);
  // A set counts each name once, so a size of 4 over two teams of two shows that no player was put
  // into both pairs.
  std::set<std::string> paired;
  for (player* t = Dm()->TroopHead; t; t = t->next) {
    const std::vector<std::string> ms = Members(t->name);
    ASSERT_EQ(ms.size(), 2u) << t->name;
    EXPECT_EQ(t->name, ms[0] + "," + ms[1]);
    EXPECT_EQ(Text("SELECT troop FROM achievement WHERE id=?", {t->id}), "--");
    for (const std::string& m : ms) {
      EXPECT_EQ(Text("SELECT troop FROM achievement WHERE iType=0 AND name=?", {m}), t->name);
      paired.insert(m);
    }
  }
  EXPECT_EQ(paired.size(), 4u);
  EXPECT_EQ(View().Model()->TeamCount(), 2);
}

TEST_F(TroopListTest, MorePairsThanTeamsMakeNewTeams) {
  MakePairs(path, 6, 2);
  ASSERT_TRUE(Open(path));
  View();
  std::vector<player*> order;
  for (const char* n : {"选手1", "选手2", "选手3", "选手4", "选手5", "选手6"}) order.push_back(Entrant(n));
  // Called directly with a fixed order, so no numbering dialog is involved. Six players need three
  // teams where the file has two, so the third pair gets a new record with the next number, 3.
  View().FormPairs(order);
  EXPECT_EQ(Dm()->TroopSum, 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1 AND name='选手5,选手6' AND number=3"), 1);
  EXPECT_EQ(Members("选手5,选手6"), (std::vector<std::string>{"选手5", "选手6"}));
}

namespace {

// The members a team wizard hands over: a chain of new records by name.
player* WizardMembers(const char* first, const char* second) {
  // The records are linked both ways and belong to whoever receives the chain.
  auto* a = new player;
  a->name = first;
  auto* b = new player;
  b->name = second;
  a->next = b;
  b->prev = a;
  return a;
}

}  // namespace

// A member the file refuses leaves none of the team stored: not the team,
// not the members saved before him, and the roster as the file holds it.
TEST_F(TroopListTest, AWizardTeamWhoseMemberIsRefusedIsNotStored) {
  Make(0, 0);
  View().SetTeamWizard([](player& team, int&, player*& members) {
    team.number = 4;
    team.name = "拒队";
    members = WizardMembers("拒甲", "拒乙");
    return 1;
  });
  int inserts = 0;
  // The team is inserted first and its members after it, so the third insert is the second member:
  // by then the team and 拒甲 have already been written. Returning SQLITE_IOERR makes that statement
  // fail, and 0 lets the others through.
  DbConnection::SetFaultHook([&inserts](const std::string& sql) {
    return sql.rfind("insert into [achievement]", 0) == 0 && ++inserts == 3 ? SQLITE_IOERR : 0;
  });
  pf::test::Ui()->Clear();
  View().OnAddTeam();
  // Removed before the checks, as it holds a reference to a local and would see their statements
  // too.
  DbConnection::SetFaultHook(nullptr);
  // Exactly three inserts show that the fault was reached and that nothing was inserted after it.
  EXPECT_EQ(inserts, 3);
  EXPECT_GT(pf::test::Ui()->Count(), 0u);
  // Finds the team and the member saved before the fault by name, and the members by unit as well,
  // so a partial store cannot go unnoticed.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name LIKE '拒%' OR troop='拒队'"), 0);
  EXPECT_EQ(Team("拒队"), nullptr);
  EXPECT_EQ(Dm()->TroopSum, 3);
  EXPECT_EQ(View().Model()->TeamCount(), 3);
}

TEST_F(TroopListTest, AWizardTeamIsStoredWithItsMembers) {
  Make(0, 0);
  View().SetTeamWizard([](player& team, int& ranking, player*& members) {
    team.number = 4;
    team.name = "新队";
    team.troop = "新俱乐部";
    team.bSeeds = 1;
    // A ranking of 2 is what sets CompH on the stored team, the flag shown as 置首 in the roster.
    ranking = 2;
    members = WizardMembers("新甲", "新乙");
    return 1;
  });
  View().OnAddTeam();
  player* t = Team("新队");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Dm()->TroopSum, 4);
  EXPECT_TRUE(t->CompH);
  EXPECT_EQ(Members("新队"), (std::vector<std::string>{"新甲", "新乙"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=1 AND name='新队' AND bSeeds<>0"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE troop='新队' AND iType=0"), 2);
  // Members are numbered on from the six already there, 7 and then 8.
  EXPECT_EQ(Entrant("新乙")->number, 8);
  // The match exists: each sits the current round out.
  ASSERT_NE(Entrant("新甲")->CurRival, nullptr);
  EXPECT_EQ(Entrant("新甲")->CurRival->result, 5);
  // The team needs a record for the current round as much as its two members, which makes three.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE result=5 AND playid IN (SELECT id FROM achievement WHERE "
                   "name IN ('新队','新甲','新乙'))"),
            3);
  EXPECT_EQ(View().Selected(), t);
}

TEST_F(TroopListTest, TheFindDialogSearchesThroughTheView) {
  Make();
  View().OnFindInView();
  CFindDialog* d = View().FindDialog();
  ASSERT_NE(d, nullptr);
  View().OnFindInView();  // one at a time
  EXPECT_EQ(View().FindDialog(), d);
  d->findChild<QLineEdit*>("findWhat")->setText("选手4");
  EXPECT_TRUE(d->OnFindNext());
  EXPECT_EQ(View().Selected(), Entrant("选手4"));
  EXPECT_FALSE(d->OnFindNext());  // no wrap
  d->findChild<QCheckBox*>("wholeWord")->setChecked(true);
  d->findChild<QLineEdit*>("findWhat")->setText("选手");
  // The failed search before this one makes it start from the first team, so finding nothing is
  // due to the whole-word option: no name is just 选手.
  EXPECT_FALSE(d->OnFindNext());
  view.reset();  // the dialog goes with its view
}

TEST_F(TroopListTest, LevelSyncThroughThePlatform) {
  Make();
  Group()->Match.eventType = 2;
  // The download needs a published event and must refuse here, while the level synchronisation
  // further down works with the same id of 0.
  Dm()->pSysParameter->event_id = 0;
  View();
  pf::test::Ui()->Clear();
  ASSERT_TRUE(Button("downloadButton")->isEnabled());
  Button("downloadButton")->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "该赛事还未发布,请先发布!");

  wptest::FakePlatform fake;
  std::vector<std::string> asked;
  // Only id2 has a rating. The empty data array for the others means none known, which is stored
  // as 1500 and 25.
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    const Json::Value body = wptest::ParseJson(r.body);
    if (body["act"].asString() == "getRating") {
      asked.push_back(body["idCard"].asString());
      reply.body = body["idCard"].asString() == "id2" ? R"({"result":0,"data":{"ratin_V":1888,"ratin_K":15}})"
                                                      : R"({"result":0,"data":[]})";
    } else {
      reply.body = R"({"result":0})";
    }
    return reply;
  });
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  // Copied because the pointer from getenv may not survive the change of the environment; the
  // pointer itself still tells whether the variable was set.
  const std::string old = was ? was : "";
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  // The team roster synchronises whether or not the event is on the platform.
  Dm()->pSysParameter->event_id = 0;
  // Name, password and token are all set, so the synchronisation works with a login already held.
  Dm()->pSysParameter->webLoginName = "alice";
  Dm()->WebLoginName = "alice";
  Dm()->WebPasswd = "d";
  Dm()->pWebRequest->SetAsuthorizationVal("tok");
  int n = 0;
  for (player* p = Dm()->PlayerHead; p; p = p->next) p->IDNumber = "id" + std::to_string(++n);
  Dm()->SetWebTB(RatingKey(Group()->id), 0);
  pf::test::Ui()->Clear();
  Button("levelSyncButton")->click();
  bars::Settle(20);
  // Restored before the checks, so a failing ASSERT cannot leave later tests with the fake
  // platform's folder.
  if (was) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
  EXPECT_EQ(asked.size(), 6u);
  // The status bar's progress ran over the six members and was hidden.
  const std::vector<ui::ProgressEvent> progress = pf::test::Ui()->ProgressEvents();
  int steps = 0;
  bool ranged = false;
  for (const ui::ProgressEvent& e : progress) {
    // The comparison adds 1 for a step and 0 for anything else. One step is expected for each of
    // the six members, matching the range checked beside it.
    steps += e.kind == ui::ProgressEvent::StepIt;
    ranged = ranged || (e.kind == ui::ProgressEvent::Range && e.b == 6);
  }
  EXPECT_TRUE(ranged);
  EXPECT_EQ(steps, 6);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().kind, ui::ProgressEvent::Hide);
  EXPECT_EQ(Entrant("选手2")->IRating, 1888);
  EXPECT_EQ(Entrant("选手2")->K, 15);
  EXPECT_EQ(Scalar("SELECT IRating FROM achievement WHERE name='选手2'"), 1888);
  EXPECT_EQ(Entrant("选手1")->IRating, 1500);  // none known
  EXPECT_EQ(Entrant("选手1")->K, 25);
  EXPECT_EQ(Dm()->GetWebTB(RatingKey(Group()->id)), 1);
}

// "帮助" of either roster opens the program's help file at the rosters' topic.
TEST(RosterHelp, BothRostersOpenTheHelpFileAtTheirTopic) {
  // A copy of the hooks, so that the change to the shared ones can be undone at the end.
  const DataEditHooks was = EditHooks();
  std::vector<std::pair<std::string, unsigned long>> opened;
  EditHooks().openHelp = [&opened](const std::string& file, unsigned long topic) { opened.emplace_back(file, topic); };
  {
    CNameListView names;
    CTroopListView teams;
    // Both views have a help button of the same object name, so one loop covers them, and the
    // order of the clicks gives the order in opened.
    for (QWidget* view : std::initializer_list<QWidget*>{&names, &teams}) {
      auto* help = view->findChild<QPushButton*>("helpButton");
      ASSERT_NE(help, nullptr) << view->objectName().toStdString();
      EXPECT_TRUE(help->isEnabled());
      help->click();
    }
  }
  // The replaced hook refers to a local of this test, so the old set goes back once both views are
  // gone.
  SetEditHooks(was);
  const std::pair<std::string, unsigned long> want{pf::JoinPath(GetProgramDir(), "kvexpr.chm"), 200000000};
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, unsigned long>>{want, want}));
}
