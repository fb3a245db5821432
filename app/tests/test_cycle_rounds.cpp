// The round view of the fixed-schedule systems: stepping through the rounds,
// closing the latest one, ending and resuming the match, the quick-scoring
// button and the double-click list, on round-robin files whose rounds were
// all laid out, checked through SQLite.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "bars_support.h"
#include "cycle_bout_view.h"
#include "fake_platform.h"
#include "pairboard/IntegralView.h"
#include "platform/strings.h"

namespace {

using bars::Settle;

class CycleRoundsTest : public bars::BarsTest {
 protected:
  void TearDown() override {
    view.reset();
    BarsTest::TearDown();
  }
  // A round robin of `n` players with `planned` rounds laid out, results in
  // every one, `done` of them closed.
  void Make(int n, short planned, short done, std::function<void(me::fixture::GroupSpec&)> edit = {}) {
    me::fixture::GroupSpec g;
    g.BpType = 1;
    g.Bout = planned;
    g.doneBout = done;
    if (edit) edit(g);
    path = pf::JoinPath(dat, "cycle" + std::to_string(++files) + ".kvex");
    me::fixture::EntrantsSpec e;
    e.players = n;
    e.rounds = planned;
    ASSERT_TRUE(bars::MakeGroupFile(path, g, e));
    ASSERT_TRUE(Open(path));
  }
  CCycleBoutSeleBiew& View() {
    if (!view) {
      view = std::make_unique<CCycleBoutSeleBiew>();
      view->SetDataManager(Dm());
      view->Hooks().saveAll = [this](int mode) {
        saves.push_back(mode);
        return Dm()->SaveAllPlay(static_cast<unsigned char>(mode)) == 1;
      };
      view->Hooks().standings = [this](const CycleStandings& s) {
        sums.push_back(s);
        CCycleBoutSeleBiew::RunStandings(Dm(), s);
      };
      view->resize(1000, 600);
      view->show();
      view->OnInitialUpdate();
    }
    return *view;
  }
  QPushButton* Button(const char* id) { return View().findChild<QPushButton*>(id); }
  QString Label() { return View().findChild<QLabel*>("1094")->text(); }
  int Scalar(const std::string& sql) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, {}, v);
    return v.AsInt(0);
  }
  int Stored(const char* column) { return Scalar(std::string("SELECT [") + column + "] FROM [Group]"); }
  bool BakExists() { return std::filesystem::exists(path + ".bak"); }
  void RemoveBak() { std::filesystem::remove(path + ".bak"); }
  static QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

  std::string path;
  int files = 0;
  std::unique_ptr<CCycleBoutSeleBiew> view;
  std::vector<int> saves;
  std::vector<CycleStandings> sums;
};

TEST_F(CycleRoundsTest, TheLastRoundEndsAndResumesTheMatch) {
  Make(6, 5, 4);
  EXPECT_EQ(Label(), "5/5");
  EXPECT_EQ(Button("1093")->text(), S(41));  // "比赛结束"
  RemoveBak();

  Button("1093")->click();
  EXPECT_EQ(Stored("BoutExit"), -1);
  EXPECT_EQ(Group()->BoutExit, -1);
  EXPECT_EQ(Button("1093")->text(), S(66404));  // "继续比赛"
  EXPECT_EQ(sums.size(), 1u);
  EXPECT_EQ(saves, std::vector<int>{0});
  EXPECT_EQ(Stored("Bout"), 5);
  EXPECT_EQ(Stored("doneBout"), 4);

  // Resuming only clears the flag.
  Button("1093")->click();
  EXPECT_EQ(Stored("BoutExit"), 0);
  EXPECT_EQ(Button("1093")->text(), S(41));
  EXPECT_EQ(sums.size(), 1u);
  EXPECT_EQ(saves.size(), 1u);
  EXPECT_FALSE(BakExists());
}

TEST_F(CycleRoundsTest, EarlierRoundsOnlyMoveAndTheLatestIsClosed) {
  Make(6, 5, 2);
  CCycleBoutSeleBiew& v = View();
  EXPECT_EQ(Label(), "3/5");
  v.OnPrevRound();
  v.OnPrevRound();
  EXPECT_EQ(Label(), "1/5");
  v.OnPrevRound();  // nothing before round 1
  EXPECT_EQ(v.ShownRound(), 1);
  RemoveBak();

  // Moving forward over closed rounds: no backup, standings or save.
  Button("1093")->click();
  Button("1093")->click();
  EXPECT_EQ(Label(), "3/5");
  EXPECT_FALSE(BakExists());
  EXPECT_TRUE(sums.empty());
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Stored("doneBout"), 2);

  // Past the latest round: backup, the counter stored, one standings call.
  Button("1093")->click();
  EXPECT_TRUE(BakExists());
  EXPECT_EQ(Stored("doneBout"), 3);
  EXPECT_EQ(Stored("Bout"), 5);
  EXPECT_EQ(Label(), "4/5");
  EXPECT_EQ(Button("1093")->text(), S(66701));
  ASSERT_EQ(sums.size(), 1u);
  const CycleStandings& s = sums[0];
  EXPECT_EQ(s.kind, CycleStandings::Individuals);
  EXPECT_EQ(s.list, Dm()->PlayerHead);
  EXPECT_EQ(s.curBout, 3);  // the round that was shown
  EXPECT_EQ(s.sumBout, 4);
  EXPECT_EQ(s.group, Group());
  EXPECT_EQ(s.members, nullptr);
  EXPECT_EQ(saves, std::vector<int>{0});
  // The last closing round reaches the end button.
  Button("1093")->click();
  EXPECT_EQ(Label(), "5/5");
  EXPECT_EQ(Button("1093")->text(), S(41));
}

TEST_F(CycleRoundsTest, ABoardWithoutResultOrARefusedWriteChangesNothing) {
  Make(6, 5, 1);
  CCycleBoutSeleBiew& v = View();
  for (player* p = Dm()->PlayerHead; p; p = p->next)
    if (p->CurRival && p->CurRival->Seat == 1) p->CurRival->result = RESULT_NONE;
  v.Board()->SetPlayReseat(Dm());
  RemoveBak();
  pf::test::Ui()->SetNextAnswer(IDNO);  // "第%d台,未设胜负! 是否继续"
  Button("1093")->click();
  EXPECT_EQ(v.ShownRound(), 2);
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_FALSE(BakExists());
  EXPECT_TRUE(sums.empty());
  EXPECT_TRUE(saves.empty());

  // The file refuses the round counters: memory keeps them as the file does.
  Dm()->pDateBise->ExecuteSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON [Group] BEGIN SELECT RAISE(ABORT,'read-only'); END", {});
  v.Refresh();
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  Button("1093")->click();
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(Stored("doneBout"), 1);
  EXPECT_EQ(v.ShownRound(), 2);
  EXPECT_TRUE(saves.empty());

  // At the last round: the planned rounds and the end flag stay.
  Make(6, 3, 2);
  view.reset();
  sums.clear();
  Dm()->pDateBise->ExecuteSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON [Group] BEGIN SELECT RAISE(ABORT,'read-only'); END", {});
  Group()->Bout = 3;
  Button("1093")->click();
  EXPECT_EQ(Group()->Bout, 3);
  EXPECT_EQ(Group()->BoutExit, 0);
  EXPECT_EQ(Button("1093")->text(), S(41));

  // Only the end flag is refused: the match stays running in memory too.
  Dm()->pDateBise->ExecuteSql("DROP TRIGGER refuse", {});
  Dm()->pDateBise->ExecuteSql(
      "CREATE TRIGGER refuse BEFORE UPDATE OF [BoutExit] ON [Group] BEGIN SELECT RAISE(ABORT,'read-only'); END", {});
  Button("1093")->click();
  EXPECT_EQ(Group()->BoutExit, 0);
  EXPECT_EQ(Stored("BoutExit"), 0);
  EXPECT_EQ(Button("1093")->text(), S(41));
}

// Closing a round stores its counter with the standings and every record in
// one transaction: when the records cannot be written, the round stays open
// in the file and in memory, and the entrants keep their stored places.
TEST_F(CycleRoundsTest, AClosedRoundIsStoredWithItsStandingsOrNotAtAll) {
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "ending the match" : "closing a round");
    view.reset();
    if (last) Make(6, 3, 1);
    else Make(6, 5, 1);
    CCycleBoutSeleBiew& v = View();
    if (last) v.OnNextRound();  // round 2 closed: round 3, the last, shown
    ASSERT_EQ(Stored("doneBout"), last ? 2 : 1);
    auto places = [this] {
      DbValue v;
      Dm()->pDateBise->QueryValue("SELECT group_concat(compositor || ':' || integral) FROM achievement", {}, v);
      return v.AsString();
    };
    const std::string before = places();
    const int planned = Stored("Bout");
    Dm()->pDateBise->ExecuteSql(
        "CREATE TRIGGER refuse BEFORE UPDATE ON achievement BEGIN SELECT RAISE(ABORT,'read-only'); END", {});
    pf::test::Ui()->Clear();
    v.OnNextRound();
    EXPECT_EQ(Stored("doneBout"), last ? 2 : 1);
    EXPECT_EQ(Stored("Bout"), planned);
    EXPECT_EQ(Stored("BoutExit"), 0);
    EXPECT_EQ(Group()->doneBout, last ? 2 : 1);
    EXPECT_EQ(Group()->Bout, planned);
    EXPECT_EQ(Group()->BoutExit, 0);
    EXPECT_EQ(v.ShownRound(), last ? 3 : 2);
    EXPECT_EQ(places(), before);

    // Once the file takes writes again the same button closes it whole.
    Dm()->pDateBise->ExecuteSql("DROP TRIGGER refuse", {});
    v.OnNextRound();
    EXPECT_EQ(Stored("doneBout"), last ? 2 : 2);
    EXPECT_EQ(Stored("Bout"), last ? 3 : 5);
    EXPECT_EQ(Stored("BoutExit"), last ? -1 : 0);
    EXPECT_EQ(Group()->doneBout, Stored("doneBout"));
  }
}

TEST_F(CycleRoundsTest, QuickScoringButtonAndDoubleClickList) {
  struct Case {
    short done;
    int shownBack;  // rounds stepped back before looking
    bool ended, locked;
    short bpType;
    bool enabled, visible;
  };
  const Case cases[] = {
      {2, 0, false, false, 1, true, true},  {2, 1, false, false, 1, false, true},
      {2, 0, true, false, 1, false, true},  {2, 0, false, true, 1, false, true},
      {2, 0, false, false, 6, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "done " << c.done << " back " << c.shownBack << " ended " << c.ended
                                    << " locked " << c.locked << " system " << c.bpType);
    Make(6, 5, c.done, [&](me::fixture::GroupSpec& g) { g.BpType = c.bpType; });
    view.reset();
    Group()->BoutExit = c.ended ? -1 : 0;
    Dm()->Lock = c.locked ? 1 : 0;
    CCycleBoutSeleBiew& v = View();
    for (int i = 0; i < c.shownBack; ++i) v.OnPrevRound();
    EXPECT_EQ(Button("1106")->isEnabled(), c.enabled);
    EXPECT_EQ(Button("1106")->isVisibleTo(&v), c.visible);
    // Back at the latest round it serves again.
    if (c.shownBack) {
      for (int i = 0; i < c.shownBack; ++i) v.OnNextRound();
      EXPECT_TRUE(Button("1106")->isEnabled());
    }
    Dm()->Lock = 0;
  }

  // A multi-game round robin: "录入成绩" stores 2.
  Make(6, 5, 1);
  view.reset();
  Group()->Match.Multibureau = 3;
  Dm()->MoustTwo = 0;
  auto* combo = View().findChild<QComboBox*>("1028");
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(Dm()->MoustTwo, 2);
  Dm()->MoustTwo = 3;
  View().OnDoubleClickChanged(0);
  EXPECT_EQ(Dm()->MoustTwo, 2);
  // Without games: the four plain choices, stored as they are.
  Group()->Match.Multibureau = 0;
  View().Refresh();
  ASSERT_EQ(combo->count(), 4);
  View().OnDoubleClickChanged(2);
  EXPECT_EQ(Dm()->MoustTwo, 2);
}

TEST_F(CycleRoundsTest, QuickScoringSavesRoundsAndRebinds) {
  Make(6, 5, 1);
  int round = 0;
  player* list = nullptr;
  // The grid writes a drawn table back into the records, as its 确认 does.
  player* first = nullptr;
  View().Hooks().quickScoring = [&](CMainDataSever*, fGroup* g, player* l, int r, CListEx<RefereeArrange*>*,
                                    QWidget*) {
    round = r;
    list = l;
    for (player* p = l; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat == 1) {
        if (!first) first = p;
        p->CurRival->result = RESULT_DRAW;
        p->CurRival->score = g->deuce;
      }
    return true;
  };
  sums.clear();
  Button("1106")->click();
  EXPECT_EQ(round, 2);
  EXPECT_EQ(list, Dm()->PlayerHead);
  ASSERT_NE(first, nullptr);
  // The results and the standings after them are stored once, together,
  // without a save of every record.
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(sums.size(), 1u);
  EXPECT_EQ(Scalar("SELECT [result] FROM Rival WHERE [playid]=" + std::to_string(first->id) + " AND [Bout]=2"),
            RESULT_DRAW);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE [Bout]=2 AND [Seat]=1 AND [result]=" +
                   std::to_string(RESULT_DRAW)),
            2);
  DbValue v;
  Dm()->pDateBise->QueryValue("SELECT [integral] FROM achievement WHERE [id]=?", {first->id}, v);
  EXPECT_EQ(float(v.AsDouble(-1)), first->integral);
}

TEST_F(CycleRoundsTest, ATeamKindTwoGroupShowsIndividualCounters) {
  me::fixture::GroupSpec g;
  g.BpType = 1;
  g.ToopType = 2;
  g.Bout = 3;
  g.doneBout = 0;
  const std::string file = pf::JoinPath(dat, "pairs.kvex");
  me::fixture::EntrantsSpec e;
  e.players = 8;
  e.teams = 4;
  e.teamRecords = true;
  e.rounds = 3;
  ASSERT_TRUE(bars::MakeGroupFile(file, g, e));
  ASSERT_TRUE(Open(file));
  Frame();
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  // The frame's first pane comes before its status bar.
  Frame().RightPane()->OnRefreshView(0);
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛人数: 8");
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "退赛人数: 0");
  // A team group of kind 1 counts its teams.
  Group()->ToopType = 1;
  Frame().RightPane()->OnRefreshView(0);
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛团队:4");
}

TEST_F(CycleRoundsTest, EndingAPlatformGroupTellsThePlatformOnce) {
  Make(6, 3, 2);
  wptest::FakePlatform fake;
  fake.Answer({R"({"result":0})"});
  const std::string programDir = pf::test::MakeTempDir("prog");
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  const std::string old = was ? was : "";
  wptest::UseFakePlatform(fake, programDir);
  Dm()->pSysParameter->platform_id = 3;
  Dm()->pSysParameter->webLoginName = "alice";
  Dm()->WebPasswd = "d";
  Group()->Match.event_group_id = 41;

  Button("1093")->click();  // ends
  Button("1093")->click();  // resumes
  Button("1093")->click();  // ends again
  if (was) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
  int finishes = 0;
  for (const wptest::FakeRequest& r : fake.Requests())
    if (r.body.find("jiayimatchfinish") != std::string::npos) ++finishes;
  EXPECT_EQ(finishes, 2);  // once per ending, never on resuming
  EXPECT_EQ(Stored("BoutExit"), -1);
}

// Through the program's frame: a six-player round robin closed round by round
// up to the end of the match, then opened again.
TEST_F(CycleRoundsTest, ARoundRobinPlayedToTheEndThroughTheFrame) {
  Make(6, 5, 0);
  RemoveBak();
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  auto* pane = Frame().RightPane();
  auto* next = pane->findChild<QPushButton*>("1093");
  for (int round = 1; round <= 5 && next->text() != S(66404); ++round) {
    // The shown round's results as the boards would set them.
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0 && p->CurRival->result == RESULT_NONE)
        p->CurRival->result = p->CurRival->order == 0 ? RESULT_WIN : RESULT_LOSS;
    next->click();
    Settle(30);
    if (next->text() == S(41)) {
      next->click();
      Settle(30);
    }
  }
  EXPECT_EQ(next->text(), S(66404));
  EXPECT_EQ(Stored("BoutExit"), -1);
  EXPECT_EQ(Stored("doneBout"), 4);
  EXPECT_TRUE(BakExists());

  frame.reset();
  ASSERT_TRUE(Open(path));
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  EXPECT_EQ(Frame().RightPane()->findChild<QLabel*>("1094")->text(), "5/5");
  EXPECT_EQ(Frame().RightPane()->findChild<QPushButton*>("1093")->text(), S(66404));
}

}  // namespace
