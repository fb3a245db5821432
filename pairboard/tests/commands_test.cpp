// Results, clears, swaps and latecomers set on the desks, read back from the
// competition file.
#include <QCoreApplication>
#include <map>

#include "board_test_util.h"
#include "pairboard/BoardDialogs.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace board_test;

namespace {

me::fixture::GroupSpec Points() { return me::fixture::GroupSpec{}; }

// Points that tell the three point sets apart.
void DistinctPoints(fGroup* g) {
  g->victory = 2.5f;
  g->fail = 0.25f;
  g->deuce = 1.25f;
  g->victory_h = 3.5f;
  g->fail_h = 0.5f;
  g->deuce_h = 1.5f;
  g->victory_c = 4.5f;
  g->fail_c = 0.75f;
  g->deuce_c = 1.75f;
}

// The group's two team records seated at table 1 of round 1, results open.
bool SeatTeamsAtTableOne(CDateBise& d, const std::vector<int>&) {
  return d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                      "[warning],[score],[move],[compositor]) SELECT id,1,1,0,0,0,[number]-1,0,0,0,0,0 "
                      "FROM achievement WHERE iType=1") != 0;
}

// A team desk: the two teams of two at table 1 of round 1, their match
// result open, their members' games entered (a win and a loss at one table,
// a draw at the other).
void OpenTeamDeskWithEnteredBoards(BoardTest& t) {
  t.entrants.teams = 2;
  t.entrants.teamRecords = true;
  me::fixture::GroupSpec g = Points();
  g.ToopType = 1;
  t.Build(g, 4, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 3}, {3, 2, 1, 3}}, SeatTeamsAtTableOne);
  t.Open();
}

int CountGames(CDateBise& db, const char* where) {
  DbValue v;
  db.QueryValue(std::string("SELECT COUNT(*) FROM RivalScore WHERE ") + where, {}, v);
  return v.AsInt(-1);
}

}  // namespace

class TestSetResult : public BoardTest {};

TEST_F(TestSetResult, EachCodeStoresBothSeats) {
  struct Case {
    int code, seat;
    int before1, before2;  // results stored before the command
    int res1, rival1;
    double score1;
    int res2, rival2;
    double score2;
    bool team1;  // seat 1 holds a team record
  } cases[] = {
      {1, 1, 0, 0, 1, 0, 2.5, 2, 0, 0.5, false},
      {2, 2, 0, 0, 1, 0, 2.5, 2, 0, 0.5, false},
      {3, 1, 0, 0, 3, 0, 1.25, 3, 0, 1.5, false},
      {4, 1, 0, 0, 4, 0, 0, 1, 2, 3.5, false},
      {5, 1, 1, 2, 0, 0, 0, 0, 0, 0, false},
      {6, 2, 0, 0, 1, 0, 2.5, 1, 0, 3.5, false},
      {7, 1, 0, 0, 2, 0, 0.25, 2, 0, 0.5, false},
      {8, 2, 0, 0, 1, 2, 2.5, 6, 0, 0, false},
      // A win opposite an earlier forfeit: the forfeit stays.
      {1, 1, 0, 6, 1, 2, 2.5, 6, 0, 0, false},
      {3, 1, 0, 4, 3, 2, 1.25, 4, 0, 0, false},
      {1, 1, 0, 0, 1, 0, 4.5, 2, 0, 0.5, true},
  };
  const int n = static_cast<int>(std::size(cases));
  std::vector<Seating> seating;
  for (int k = 0; k < n; ++k) {
    seating.push_back({2 * k, k + 1, 0, cases[k].before1});
    seating.push_back({2 * k + 1, k + 1, 1, cases[k].before2});
  }
  Build(Points(), 2 * n, seating);
  Open();
  DistinctPoints(Group());
  for (int k = 0; k < n; ++k) {
    const Case& c = cases[k];
    if (c.team1) ByNumber(2 * k + 1)->iType = 1;
    ASSERT_EQ(r->SetResult(Desk(k + 1), c.seat, c.code), 1) << "case " << k;
    const int a = 2 * k + 1, b = 2 * k + 2;
    EXPECT_EQ(StoredInt(a, "result"), c.res1) << "case " << k;
    EXPECT_EQ(StoredInt(a, "rival"), c.rival1) << "case " << k;
    EXPECT_DOUBLE_EQ(StoredReal(a, "score"), c.score1) << "case " << k;
    EXPECT_EQ(StoredInt(b, "result"), c.res2) << "case " << k;
    EXPECT_EQ(StoredInt(b, "rival"), c.rival2) << "case " << k;
    EXPECT_DOUBLE_EQ(StoredReal(b, "score"), c.score2) << "case " << k;
    // Memory and file agree.
    EXPECT_EQ(ByNumber(a)->CurRival->result, c.res1);
    EXPECT_EQ(ByNumber(b)->CurRival->result, c.res2);
  }
}

// A command that replaces or erases an entered result asks first, whatever
// the confirmation of entering results is set to ("下次不再提示" ticked):
// it names the entrant, the round and the result, and Cancel, the default,
// keeps them. A command that changes no entered result asks nothing new.
TEST_F(TestSetResult, ReplacingAnEnteredResultAsksFirst) {
  Build(Points(), 4, {{0, 1, 0, 3}, {1, 1, 1, 3}, {2, 2, 0, 1}, {3, 2, 1, 2}});
  Open();
  SetConfirmSwitch("0");
  const std::string draws = "第1台 1号 选手1: 和\n第1台 2号 选手2: 和\n";
  struct Case {
    int code;
    const char* word;
  } cases[] = {{CODE_WIN, "胜"},        {CODE_LOSS, "负"},        {CODE_DOUBLE_WIN, "双胜"},
               {CODE_DOUBLE_LOSS, "双负"}, {CODE_FORFEIT, "弃权"}, {CODE_WITHDRAW, "退赛"},
               {CODE_CLEAR, "清空成绩"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDCANCEL);
    EXPECT_EQ(r->SetResult(Desk(1), 1, c.code), 0);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    const auto shown = pf::test::Ui()->Messages().back();
    EXPECT_EQ(shown.text, std::string(c.word) + "将改变第1轮已录入的成绩,改变后不能恢复:\n" + draws +
                              pf::LoadStr(72112));
    EXPECT_EQ(shown.type, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    for (int n : {1, 2}) EXPECT_EQ(StoredInt(n, "result"), 3) << n;
  }
  // The clear's own question names them too.
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(r->ClearDesk(Desk(1), 1), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find(draws), std::string::npos);
  for (int n : {1, 2}) EXPECT_EQ(StoredInt(n, "result"), 3) << n;
  // Yes: the forfeit is stored.
  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_EQ(r->SetResult(Desk(1), 2, CODE_FORFEIT), 1);
  EXPECT_EQ(StoredInt(2, "result"), 6);
  EXPECT_EQ(StoredInt(1, "result"), 1);
  // The win that stands already is given again without a question.
  pf::test::Ui()->Clear();
  EXPECT_EQ(r->SetResult(Desk(2), 1, CODE_WIN), 1);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// A team desk whose boards are entered takes its match result from them: a
// forfeit or withdrawal over them is refused as on a two-game table, until
// the desk is cleared.
TEST_F(TestSetResult, ATeamDeskWithEnteredBoardsRefusesAMatchResult) {
  OpenTeamDeskWithEnteredBoards(*this);
  ASSERT_FALSE(r->IndividualLayout());
  ASSERT_EQ(r->Count(), 1);
  player* a = Desk(1)->SeatPlayer(0);
  ASSERT_NE(a, nullptr);
  float points[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    for (diskplaer* x = Desk(1)->SeatPlayer(i)->MemberHead; x; x = x->next) points[i] += x->pPlayer->CurRival->score;
  for (int code : {CODE_FORFEIT, CODE_WITHDRAW, CODE_DOUBLE_WIN}) {
    SCOPED_TRACE(code);
    pf::test::Ui()->Clear();
    EXPECT_EQ(r->SetResult(Desk(1), 1, code), 0);
    static const std::map<int, const char*> words = {
        {CODE_FORFEIT, "弃权"}, {CODE_WITHDRAW, "退赛"}, {CODE_DOUBLE_WIN, "双胜"}};
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(71080).c_str(), 1, 2, pf::FormatG(points[0]).c_str(),
                                                     pf::FormatG(points[1]).c_str(), words.at(code)));
    for (diskplaer* x = a->MemberHead; x; x = x->next) EXPECT_NE(x->pPlayer->CurRival->result, 6);
  }
  // Cleared, the desk takes a forfeit.
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_EQ(r->ClearDesk(Desk(1), 1), 1);
  ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_FORFEIT), 1);
  for (diskplaer* x = a->MemberHead; x; x = x->next) EXPECT_EQ(x->pPlayer->CurRival->result, 6);
}

TEST_F(TestSetResult, ForfeitOnAByeDeskMarksTheBye) {
  Build(Points(), 3);
  Open();
  ASSERT_EQ(Desk(2)->SeatPlayer(1), nullptr);
  ASSERT_EQ(r->SetResult(Desk(2), 1, CODE_FORFEIT), 1);
  EXPECT_EQ(StoredInt(3, "result"), 6);
  EXPECT_EQ(StoredInt(3, "rival"), 1);
  // An empty seat takes no result.
  EXPECT_EQ(r->SetResult(Desk(2), 2, CODE_WIN), 0);
}

// The card pair sitting out alone at its table plays no deal: no code but a
// clear stores anything for it, by the board's commands or any other way.
TEST_F(TestSetResult, ACardPairSittingOutTakesNoResult) {
  me::fixture::GroupSpec g = Points();
  g.BpType = 6;
  SetConfirmSwitch("1");  // nor is a result asked about there
  Build(g, 3);
  Open();
  ASSERT_EQ(Desk(2)->SeatPlayer(1), nullptr);
  ASSERT_TRUE(r->SitOutDesk(Desk(2)));
  ASSERT_FALSE(r->SitOutDesk(Desk(1)));
  for (int code : {CODE_WIN, CODE_LOSS, CODE_DRAW, CODE_WITHDRAW, CODE_DOUBLE_WIN, CODE_DOUBLE_LOSS, CODE_FORFEIT}) {
    SCOPED_TRACE(code);
    auto seen = AnswerConfirmation(true, false);
    EXPECT_EQ(r->SetResult(Desk(2), 1, code), 0);
    EXPECT_FALSE(seen->opened);
    EXPECT_EQ(StoredInt(3, "result"), 0);
    EXPECT_EQ(StoredInt(3, "rival"), 0);
    EXPECT_DOUBLE_EQ(StoredReal(3, "score"), 0);
    EXPECT_EQ(ByNumber(3)->CurRival->result, 0);
  }
  QCoreApplication::processEvents();  // the unused answers go
  // A clear still goes through, so that a result an older file holds
  // there can be taken away.
  ASSERT_TRUE(db.ExecuteSql("UPDATE Rival SET result=1 WHERE playid=?", {ByNumber(3)->id}));
  ByNumber(3)->CurRival->result = 1;
  EXPECT_EQ(r->SetResult(Desk(2), 1, CODE_CLEAR), 1);
  EXPECT_EQ(StoredInt(3, "result"), 0);
  // A table of two pairs takes its result.
  SetConfirmSwitch("0");
  EXPECT_EQ(r->SetResult(Desk(1), 1, CODE_WIN), 1);
  EXPECT_EQ(StoredInt(1, "result"), 1);
  EXPECT_EQ(StoredInt(2, "result"), 2);
}

TEST_F(TestSetResult, TheDeskShowsTheStoredResult) {
  Build(Points(), 2);
  Open();
  ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_WIN), 1);
  std::vector<std::pair<std::string, QRect>> icons;
  for (const DrawStep& s : Desk(1)->steps)
    if (s.kind == DrawStep::Image && (s.name == "Success.png" || s.name == "Lost.png")) icons.emplace_back(s.name, s.dst);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].first, "Success.png");
  EXPECT_EQ(icons[0].second, r->seats[0].Score.ToQRect());
  EXPECT_EQ(icons[1].first, "Lost.png");
  EXPECT_EQ(icons[1].second, r->seats[1].Score.ToQRect());
}

class TestConfirmation : public BoardTest {};

// The question names the result as the desk menu does (负, not 败).
TEST_F(TestConfirmation, WinsLossesAndDrawsAskFirst) {
  Build(Points(), 8);
  Open();
  SetConfirmSwitch("1");
  const struct {
    int code;
    const char* word;
  } cases[] = {{CODE_WIN, "胜"}, {CODE_LOSS, "负"}, {CODE_DRAW, "和局"}};
  int desk = 1;
  for (const auto& c : cases) {
    auto seen = AnswerConfirmation(true, false);
    ASSERT_EQ(r->SetResult(Desk(desk), 2, c.code), 1);
    EXPECT_TRUE(seen->opened);
    const int number = 2 * desk;
    EXPECT_EQ(seen->text, pf::Format("正在将%d号[选手%d] 设为 %s", number, number, c.word));
    ++desk;
  }
  // Cancel stores nothing.
  auto seen = AnswerConfirmation(false, false);
  EXPECT_EQ(r->SetResult(Desk(4), 1, CODE_DRAW), 0);
  EXPECT_TRUE(seen->opened);
  EXPECT_EQ(StoredInt(7, "result"), 0);
  // Over a stored result the question is that of the result it replaces,
  // in place of this one.
  seen = AnswerConfirmation(true, false);
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(r->SetResult(Desk(1), 1, CODE_DRAW), 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(seen->opened);
  EXPECT_EQ(pf::test::Ui()->LastText().rfind("和将改变第1轮已录入的成绩", 0), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(StoredInt(1, "result"), 2);
}

TEST_F(TestConfirmation, DontAskAgainIsRememberedAndUnplayedResultsNeverAsk) {
  Build(Points(), 8);
  Open();
  SetConfirmSwitch("1");
  auto seen = AnswerConfirmation(true, true);
  ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_WIN), 1);
  EXPECT_TRUE(seen->opened);
  EXPECT_EQ(GetPrivateProfileString("SysParameter", "PairBoardUpdta", "", CMainDataSever::SettingsFile()), "0");

  seen = AnswerConfirmation(true, false);
  ASSERT_EQ(r->SetResult(Desk(2), 1, CODE_LOSS), 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(seen->opened);

  SetConfirmSwitch("1");
  for (int code : {CODE_FORFEIT, CODE_WITHDRAW, CODE_CLEAR}) {
    seen = AnswerConfirmation(true, false);
    ASSERT_EQ(r->SetResult(Desk(3), 1, code), 1) << code;
    QCoreApplication::processEvents();
    EXPECT_FALSE(seen->opened) << code;
  }
}

class TestFailedSave : public BoardTest {};

TEST_F(TestFailedSave, ACommandThatCannotSaveChangesNothing) {
  struct Case {
    const char* name;
    std::function<int(TestFailedSave&)> run;
  };
  const Case cases[] = {
      {"result", [](TestFailedSave& t) { return t.r->SetResult(t.Desk(1), 1, CODE_WIN); }},
      {"forfeit", [](TestFailedSave& t) { return t.r->SetResult(t.Desk(1), 2, CODE_FORFEIT); }},
      {"seat swap", [](TestFailedSave& t) {
         pf::test::Ui()->SetNextAnswer(IDOK);
         return t.r->SwapSeats(t.Desk(1), 1, t.Desk(2), 2);
       }},
      {"desk swap", [](TestFailedSave& t) {
         pf::test::Ui()->SetNextAnswer(IDOK);
         return t.r->SwapDesks(t.Desk(2), t.Desk(1));
       }},
      {"latecomer", [](TestFailedSave& t) { return t.r->AddLatePlayer(t.ByNumber(5)); }},
  };
  for (const Case& c : cases) {
    Build(Points(), 5, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 3}, {3, 2, 1, 3}, {4, 0, 0, 5}});
    Open();
    MakeReadOnly();
    player* p1 = ByNumber(1);
    EXPECT_EQ(c.run(*this), 0) << c.name;
    // Memory as before.
    EXPECT_EQ(p1->CurRival->result, 1) << c.name;
    EXPECT_EQ(ByNumber(2)->CurRival->result, 2) << c.name;
    EXPECT_EQ(ByNumber(4)->CurRival->Seat, 2) << c.name;
    EXPECT_EQ(ByNumber(5)->CurRival->result, 5) << c.name;
    EXPECT_EQ(Desk(1)->SeatPlayer(0), p1) << c.name;
    EXPECT_EQ(Desk(2)->SeatPlayer(1), ByNumber(4)) << c.name;
    EXPECT_EQ(r->Count(), 2) << c.name;
    // File as before.
    EXPECT_EQ(StoredInt(1, "result"), 1) << c.name;
    EXPECT_EQ(StoredInt(2, "result"), 2) << c.name;
    EXPECT_EQ(StoredInt(4, "Seat"), 2) << c.name;
    EXPECT_EQ(StoredInt(5, "Seat"), 0) << c.name;
  }
}

class TestSwaps : public BoardTest {};

TEST_F(TestSwaps, SwappingSeatsResetsTheirResults) {
  Build(Points(), 4, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 3}, {3, 2, 1, 3}});
  Open();
  player* p1 = ByNumber(1);
  player* p2 = ByNumber(2);
  // Within one desk.
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_EQ(r->SwapSeats(Desk(1), 1, Desk(1), 2), 1);
  // The question names the results that go.
  EXPECT_EQ(pf::test::Ui()->LastText(), "编号1 选手1 <-> 编号2 选手2 \n对换座位?\n\n"
                                        "交换座位将改变第1轮已录入的成绩,改变后不能恢复:\n"
                                        "第1台 1号 选手1: 胜\n第1台 2号 选手2: 负\n" +
                                            pf::LoadStr(72112));
  EXPECT_EQ(Desk(1)->SeatPlayer(0), p2);
  EXPECT_EQ(Desk(1)->SeatPlayer(1), p1);
  EXPECT_EQ(StoredInt(2, "order"), 0);
  EXPECT_EQ(StoredInt(1, "order"), 1);
  for (int n : {1, 2}) {
    EXPECT_EQ(StoredInt(n, "result"), 0) << n;
    EXPECT_EQ(StoredInt(n, "Seat"), 1) << n;
  }
  // Across desks: both desks lose their results.
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_EQ(r->SwapSeats(Desk(1), 1, Desk(2), 2), 1);
  EXPECT_EQ(Desk(1)->SeatPlayer(0)->number, 4);
  EXPECT_EQ(Desk(2)->SeatPlayer(1)->number, 2);
  EXPECT_EQ(StoredInt(4, "Seat"), 1);
  EXPECT_EQ(StoredInt(4, "order"), 0);
  EXPECT_EQ(StoredInt(2, "Seat"), 2);
  EXPECT_EQ(StoredInt(2, "order"), 1);
  EXPECT_EQ(StoredInt(3, "result"), 0);
}

// Results entered at either desk go only with a yes: the question names
// both tables' results and keeps them by default; a round already played is
// not reseated at all.
TEST_F(TestSwaps, SeatSwapOverResultsAsksAndAFinishedRoundIsRefused) {
  Build(Points(), 4, {{0, 1, 0, 3}, {1, 1, 1, 3}, {2, 2, 0, 0}, {3, 2, 1, 0}});
  Open();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(r->SwapSeats(Desk(2), 1, Desk(1), 2), 0);
  const auto shown = pf::test::Ui()->Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, "编号3 选手3 <-> 编号2 选手2 \n对换座位?\n\n"
                               "交换座位将改变第1轮已录入的成绩,改变后不能恢复:\n"
                               "第1台 1号 选手1: 和\n第1台 2号 选手2: 和\n" +
                                   pf::LoadStr(72112));
  EXPECT_EQ(shown.back().type, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
  for (int n : {1, 2}) EXPECT_EQ(StoredInt(n, "result"), 3) << n;
  EXPECT_EQ(Desk(1)->SeatPlayer(1)->number, 2);
  // Two desks without results swap with the plain question.
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_EQ(r->SwapSeats(Desk(2), 1, Desk(2), 2), 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), "编号3 选手3 <-> 编号4 选手4 \n对换座位?");
  // Round 1 on show with round 2 current.
  Group()->doneBout = 1;
  pf::test::Ui()->Clear();
  EXPECT_EQ(r->SwapSeats(Desk(2), 1, Desk(1), 2), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(72113).c_str(), 1, 2));
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  for (int n : {1, 2}) EXPECT_EQ(StoredInt(n, "result"), 3) << n;
}

TEST_F(TestSwaps, SeatSwapNeedsTwoEntrants) {
  Build(Points(), 3);
  Open();
  EXPECT_EQ(r->SwapSeats(Desk(1), 1, nullptr, 0), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(32797));
  EXPECT_EQ(r->SwapSeats(Desk(1), 1, Desk(2), 2), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(32798));
  // Cancelled: nothing moves.
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(r->SwapSeats(Desk(1), 1, Desk(2), 1), 0);
  EXPECT_EQ(Desk(1)->SeatPlayer(0)->number, 1);
}

TEST_F(TestSwaps, DeskSwapRefusesAnEmptySeat) {
  Build(Points(), 3);
  Open();
  EXPECT_EQ(r->SwapDesks(Desk(1), Desk(2)), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "2桌的有轮空,不能交换桌号");
  EXPECT_EQ(r->SwapDesks(Desk(2), Desk(1)), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "2桌的有轮空,不能交换桌号");
  EXPECT_EQ(Desk(1)->SeatPlayer(0)->number, 1);
}

TEST_F(TestSwaps, DeskSwapGivesEachEntrantItsNewTable) {
  struct Case {
    short kind;
    int players;
    std::vector<std::pair<int, int>> seats;  // (number, table) after the swap
  } cases[] = {
      {0, 4, {{1, 2}, {2, 2}, {3, 1}, {4, 1}}},
      {3, 8, {{1, 3}, {2, 3}, {3, 4}, {4, 4}, {5, 1}, {6, 1}, {7, 2}, {8, 2}}},
  };
  for (const Case& c : cases) {
    me::fixture::GroupSpec g = Points();
    g.ToopType = c.kind;
    std::vector<Seating> seating;
    const int perDesk = c.kind == 3 ? 4 : 2;
    for (int i = 0; i < c.players; ++i) {
      const int desk = i / perDesk + 1;
      const int s = i % perDesk;
      const int table = perDesk == 4 ? 2 * desk - (s < 2 ? 1 : 0) : desk;
      seating.push_back({i, table, s % 2, 0});
    }
    Build(g, c.players, seating);
    Open();
    ASSERT_EQ(r->Count(), 2);
    r->SelectDesk(Desk(1));
    pf::test::Ui()->SetNextAnswer(IDOK);
    ASSERT_EQ(r->SwapDesks(Desk(2), Desk(1)), 1) << c.kind;
    EXPECT_EQ(pf::test::Ui()->LastText(), "1桌与2桌交换");
    for (auto [number, table] : c.seats) EXPECT_EQ(StoredInt(number, "Seat"), table) << c.kind << "/" << number;
    EXPECT_EQ(Desk(2)->SeatPlayer(0)->number, 1);
    EXPECT_EQ(r->selected, Desk(2));
    EXPECT_EQ(Desk(2)->state & DESK_SELECTED, DESK_SELECTED);
    EXPECT_EQ(Desk(1)->state, 0);
  }
}

class TestClear : public BoardTest {};

TEST_F(TestClear, MultiGameDeskResetsBothEntrantsGames) {
  Build(Points(), 4, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 1}, {3, 2, 1, 2}},
        [](CDateBise& d, const std::vector<int>&) {
          return d.ExecuteSql("INSERT INTO RivalScore([RivalId],[jcSum],[order],[result],[warning],[score],[score1],"
                              "[score2],[rival]) SELECT id,1,[order],result,0,2,1,1,0 FROM Rival") != 0;
        });
  Open();
  Group()->Match.Multibureau = 1;
  ASSERT_EQ(CountGames(db, "result<>0"), 4);
  ASSERT_EQ(r->ClearDesk(Desk(1), 1), 1);
  EXPECT_EQ(StoredInt(1, "result"), 0);
  EXPECT_EQ(StoredInt(2, "result"), 0);
  EXPECT_EQ(CountGames(db, "result<>0 OR score<>0 OR score1<>0 OR score2<>0 OR [order]<>0"), 2);
  EXPECT_EQ(StoredInt(3, "result"), 1);
}

class TestLatecomer : public BoardTest {};

TEST_F(TestLatecomer, FillsTheLastDeskOrOpensANewOne) {
  // Three seated, two waiting.
  Build(Points(), 5, {{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 2, 0, 0}, {3, 0, 0, 5}, {4, 0, 0, 5}});
  Open();
  ASSERT_EQ(r->Count(), 2);
  ASSERT_EQ(r->AddLatePlayer(ByNumber(4)), 1);
  EXPECT_EQ(Desk(2)->SeatPlayer(1), ByNumber(4));
  EXPECT_EQ(StoredInt(4, "Seat"), 2);
  EXPECT_EQ(StoredInt(4, "order"), 1);
  EXPECT_EQ(StoredInt(4, "rival"), 0);
  EXPECT_EQ(StoredInt(4, "result"), 0);
  EXPECT_EQ(StoredInt(3, "rival"), 0);

  ASSERT_EQ(r->AddLatePlayer(ByNumber(5)), 1);
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(Desk(3)->d.bAdded, 1);
  EXPECT_EQ(Desk(3)->SeatPlayer(0), ByNumber(5));
  EXPECT_EQ(StoredInt(5, "Seat"), 3);
  EXPECT_EQ(StoredInt(5, "order"), 0);
  EXPECT_EQ(StoredInt(5, "rival"), 1);
  EXPECT_EQ(r->selected, Desk(3));
  // A rebuild finds both where they were seated.
  m.SetStirplayer(1, false);
  r->BuildDesks();
  EXPECT_EQ(r->Count(), 3);
  EXPECT_EQ(Desk(3)->SeatPlayer(0)->number, 5);
}

class TestTeamBoards : public BoardTest {};

TEST_F(TestTeamBoards, ATeamMatchNamesEntrantsByTeamLetter) {
  entrants.teams = 2;
  entrants.teamRecords = true;
  me::fixture::GroupSpec g = Points();
  g.BpType = 5;
  g.ToopType = 1;
  Build(g, 4);
  Open();
  ASSERT_TRUE(r->IndividualLayout());
  EXPECT_EQ(r->TeamLabel(ByNumber(1)), "A1");
  EXPECT_EQ(r->TeamLabel(ByNumber(2)), "B1");
  EXPECT_EQ(r->TeamLabel(ByNumber(3)), "A2");
  bool shown = false;
  for (const DrawStep& s : Desk(2)->steps) shown = shown || (s.kind == DrawStep::Text && s.name == "A2");
  EXPECT_TRUE(shown);
  SetConfirmSwitch("1");
  auto seen = AnswerConfirmation(true, false);
  ASSERT_EQ(r->SetResult(Desk(1), 2, CODE_WIN), 1);
  EXPECT_EQ(seen->text, "正在将B1号[选手2] 设为 胜");
}

TEST_F(TestTeamBoards, ACardGameForfeitGivesTheOpponentTheStandardsPoints) {
  entrants.teams = 2;
  entrants.teamRecords = true;
  me::fixture::GroupSpec g = Points();
  g.ToopType = 2;
  Build(g, 4, {}, SeatTeamsAtTableOne);
  Open();
  ASSERT_FALSE(r->IndividualLayout());
  ASSERT_EQ(r->Count(), 1);
  player* a = Desk(1)->SeatPlayer(0);
  player* b = Desk(1)->SeatPlayer(1);
  ASSERT_EQ(a->name, "队1");
  ASSERT_EQ(b->name, "队2");
  ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_FORFEIT), 1);
  auto stored = [&](player* p, const char* column) {
    DbValue v;
    db.QueryValue(std::string("SELECT [") + column + "] FROM Rival WHERE [Bout]=1 AND [playid]=?", {p->id}, v);
    return v.AsDouble(-99);
  };
  EXPECT_EQ(stored(a, "result"), 6);
  EXPECT_EQ(stored(a, "jf"), 0);
  EXPECT_EQ(stored(b, "result"), 1);
  EXPECT_EQ(stored(b, "rival"), 2);
  EXPECT_FLOAT_EQ(stored(b, "jf"), m.PkScoreGrade.ForfeitScore);
  EXPECT_FLOAT_EQ(stored(b, "score"), m.PkScoreGrade.ForfeitToopScore);
  // The first two members follow their team.
  int n = 0;
  for (diskplaer* x = b->MemberHead; x && n < 2; x = x->next, ++n) {
    EXPECT_EQ(stored(x->pPlayer, "result"), 1) << x->pPlayer->name;
    EXPECT_FLOAT_EQ(stored(x->pPlayer, "score"), m.PkScoreGrade.ForfeitScore) << x->pPlayer->name;
  }
  EXPECT_EQ(n, 2);
  for (diskplaer* x = a->MemberHead; x; x = x->next) EXPECT_EQ(stored(x->pPlayer, "result"), 6);
}

class TestFloatMarks : public BoardTest {};

TEST_F(TestFloatMarks, PointsDecideTheFloatAndALoneEntrantHasABye) {
  struct Case {
    int bOnly, bNullDn;
    int move1, move2, move3, rival3;
  } cases[] = {
      {0, 0, 2, 1, 0, 1},
      {0, 1, 2, 1, 2, 1},
      // Alone with his points: no float.
      {1, 0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    Build(Points(), 3);
    Open();
    Group()->bOnly = c.bOnly;
    Group()->bNullDn = c.bNullDn;
    ByNumber(1)->CurRival->integral = 2.0f;
    ASSERT_EQ(r->PointsPlay(), 1);
    EXPECT_EQ(StoredInt(1, "move"), c.move1) << c.bOnly << c.bNullDn;
    EXPECT_EQ(StoredInt(2, "move"), c.move2) << c.bOnly << c.bNullDn;
    EXPECT_EQ(StoredInt(3, "move"), c.move3) << c.bOnly << c.bNullDn;
    EXPECT_EQ(StoredInt(1, "rival"), 0);
    EXPECT_EQ(StoredInt(3, "rival"), c.rival3);
  }
}

namespace {

// The member editor as a test double: it gives the entrant a new number and
// unit and answers OK.
class FakeDialogs : public CBoardDialogs {
 public:
  int newNumber = 0;
  std::string newTroop;
  int calls = 0;
  bool Has(Dialog which) const override { return which == kPlayEdit; }
  int ShowPlayEdit(player* p, player*, player*, structLevel*, rating_ini*, int, int, short, short, int, int,
                   bool) override {
    ++calls;
    p->number = newNumber;
    p->troop = newTroop;
    return 1;
  }
};

}  // namespace

class TestEditEntrant : public BoardTest {};

TEST_F(TestEditEntrant, ANewNumberIsSwappedWithItsHolderOrRefused) {
  struct Case {
    int newNumber;
    int expect1;      // player 1's number afterwards
    int expectOther;  // number of the entrant who held the new number, or 0
  } cases[] = {{3, 3, 1}, {0, 1, 0}, {99, 1, 0}};
  for (const Case& c : cases) {
    Build(Points(), 4);
    Open();
    FakeDialogs dialogs;
    dialogs.newNumber = c.newNumber;
    dialogs.newTroop = "新队";
    r->dialogs = &dialogs;
    player* p1 = ByNumber(1);
    player* holder = ByNumber(c.newNumber);
    ASSERT_EQ(r->EditSeatPlayer(Desk(1), 1), 1);
    EXPECT_EQ(dialogs.calls, 1);
    auto storedNumber = [&](player* p) {
      DbValue v;
      db.QueryValue("SELECT [number] FROM achievement WHERE id=?", {p->id}, v);
      return v.AsInt(-1);
    };
    EXPECT_EQ(p1->number, c.expect1) << c.newNumber;
    EXPECT_EQ(storedNumber(p1), c.expect1) << c.newNumber;
    if (c.expectOther) {
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->number, c.expectOther);
      EXPECT_EQ(storedNumber(holder), c.expectOther);
      // The holder's desk shows his new number.
      bool shown = false;
      for (const DrawStep& s : Desk(2)->steps)
        shown = shown || (s.kind == DrawStep::Text && s.dst.topLeft() == QPoint(r->seats[0].Number.left,
                                                                                  r->seats[0].Number.top) &&
                          s.name == "1");
      EXPECT_TRUE(shown);
    }
    bool team = false;
    for (player* t = m.TroopHead; t; t = t->next) team = team || t->name == "新队";
    EXPECT_TRUE(team);
    r->dialogs = nullptr;
    EXPECT_EQ(r->EditSeatPlayer(Desk(1), 1), 0);
  }
}

namespace {

// The team editor as a test double: like the real one, it takes a new
// member order and the moved members' results in memory, a new foul count
// with them, and answers 1 (order changed).
class ReorderingDialogs : public CBoardDialogs {
 public:
  bool Has(Dialog which) const override { return which == kRoopPlayerEdit; }
  int ShowRoopPlayerEdit(player* team) override {
    diskplaer* a = team->MemberHead;
    diskplaer* b = a ? a->next : nullptr;
    if (!b) return 0;
    std::swap(a->pPlayer, b->pPlayer);
    for (diskplaer* x : {a, b}) {
      x->pPlayer->CurRival->result = 0;
      x->pPlayer->CurRival->score = 0.0f;
    }
    team->sumwarning = 7;
    return 1;
  }
};

}  // namespace

// A new member order on a team desk takes every board result of the desk:
// the question names each result entered as it stood before the editor,
// Cancel (the default) keeps the file and memory as they were, OK clears
// the desk's boards in the file.
TEST_F(TestEditEntrant, ATeamOrderOverEnteredBoardsAsksAndCancelKeepsEverything) {
  OpenTeamDeskWithEnteredBoards(*this);
  ASSERT_FALSE(r->IndividualLayout());
  ReorderingDialogs dialogs;
  r->dialogs = &dialogs;
  player* team = Desk(1)->SeatPlayer(0);
  ASSERT_NE(team, nullptr);
  std::vector<player*> order;
  for (diskplaer* x = team->MemberHead; x; x = x->next) order.push_back(x->pPlayer);
  ASSERT_GE(order.size(), 2u);
  std::map<player*, int> results;
  for (player* p = m.PlayerHead; p; p = p->next)
    if (p->CurRival) results[p] = p->CurRival->result;
  auto stored = [&] {
    std::map<int, std::pair<int, int>> out;  // row id: result, fouls
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT r.id, r.result, a.sumwarning FROM Rival r JOIN achievement a ON a.id=r.playid", {},
                           rs));
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
      out[rs.Value(0).AsInt(0)] = {rs.Value(1).AsInt(0), rs.Value(2).AsInt(0)};
    return out;
  };
  const auto before = stored();
  const int fouls = team->sumwarning;

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_EQ(r->EditSeatPlayer(Desk(1), 1), 0);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  const auto asked = pf::test::Ui()->Messages().back();
  EXPECT_EQ(asked.type, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_NE(asked.text.find("编辑(更改成员信息)将改变第1轮已录入的成绩"), std::string::npos) << asked.text;
  for (const auto& [p, result] : results) {
    if (!result) continue;
    EXPECT_NE(asked.text.find(pf::Format("%d号 %s: ", p->number, p->name.c_str())), std::string::npos)
        << p->name << "\n" << asked.text;
  }
  EXPECT_EQ(stored(), before);
  std::vector<player*> now;
  for (diskplaer* x = team->MemberHead; x; x = x->next) now.push_back(x->pPlayer);
  EXPECT_EQ(now, order);
  for (const auto& [p, result] : results) EXPECT_EQ(p->CurRival->result, result) << p->name;
  EXPECT_EQ(team->sumwarning, fouls);

  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_EQ(r->EditSeatPlayer(Desk(1), 1), 1);
  for (const auto& [id, values] : stored()) EXPECT_EQ(values.first, 0) << id;
  r->dialogs = nullptr;
}
