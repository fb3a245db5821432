// Corrections on match day that must never pair over a missing result or
// hand a game to somebody who did not play it, each from a competition the
// program's own wizard made, driven through the frame.
#include "match_day.h"

#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "elim_edit_view.h"
#include "eventsetup/GroupCopy.h"
#include "matchedit/fixture.h"
#include "name_list_view.h"
#include "howell_support.h"
#include "pairboard/BracketEditor.h"
#include "pairboard/EliminateEditDoc.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

using namespace md;

class CorrectionRoadTest : public MatchDayTest {
 protected:
  void SetUp() override {
    MatchDayTest::SetUp();
    // The board asks before it changes a result: yes.
    dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->accept(); });
  }

  // The wizard's competition with `rounds` rounds planned.
  void Planned(const std::string& title, int rounds) {
    NewCompetition(title, [rounds](QWizard* w, int) {
      if (auto* e = w->currentPage()->findChild<QLineEdit*>("ctl1014"); e && !e->isHidden())
        e->setText(QString::number(rounds));
    });
  }

  CIntegralView* Board() { return Frame().RightPane()->findChild<CIntegralView*>(); }
  DeskItem* Desk(int number) { return Board()->Renderer().DeskByNumber(number); }
  void ShowRound(int round) {
    Rounds()->Tabs()->setCurrentIndex(round - 1);
    Settle(10);
    ASSERT_EQ(Dm()->CurBout, round);
  }
  // A command of the board's menu on the first seat of desk `d`.
  void OnDesk(DeskItem* d, int command) {
    PointAt(Board(), d);
    Board()->OnCommand(command);
    Settle(5);
  }
  // A panel command that may open the scheme dialog (confirmed as offered);
  // whether it opened.
  bool SchemeCommand(const char* button) {
    bool shown = false;
    dialogs->On("CSeleArrangDlg", [&](QDialog* d) {
      shown = true;
      Press(d, "1");
    });
    Panel(button)->click();
    dialogs->Off("CSeleArrangDlg");
    Settle(30);
    return shown;
  }
  int Rows(const std::string& where) { return Scalar("SELECT COUNT(*) FROM Rival WHERE " + where); }
};

// With the last round current, a table of any earlier round without its
// result stops 创建新一轮, 重新编排, 退赛 and 结束比赛 before anything is paired, and
// the message names that round and table (the earliest of several); with
// the result given again the round is paired.
TEST_F(CorrectionRoadTest, NoRoundIsPairedOverAMissingResultOfAnEarlierRound) {
  Planned("漏登", 7);
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  for (int round = 1; round <= 5; ++round) {
    if (round > 1) {
      ASSERT_TRUE(SchemeCommand("1070")) << pf::test::Ui()->LastText();
    }
    QuickResults({Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
  }
  ASSERT_EQ(Group()->doneBout, 4);
  ASSERT_EQ(Dm()->CurBout, 5);
  const int round5 = Rows("Bout=5 AND Seat>0");
  ASSERT_EQ(round5, 10);

  struct Gap {
    int round, table;
  };
  struct Case {
    const char* what;
    std::vector<Gap> gaps;
    Gap named;
  } cases[] = {
      {"round 1", {{1, 2}}, {1, 2}},
      {"round 2", {{2, 5}}, {2, 5}},
      {"round 3", {{3, 1}}, {3, 1}},
      {"round 4", {{4, 3}}, {4, 3}},
      {"rounds 4 and 2: the earlier is named", {{4, 1}, {2, 4}}, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Gap& g : c.gaps) {
      ShowRound(g.round);
      DeskItem* d = Desk(g.table);
      ASSERT_NE(d, nullptr);
      OnDesk(d, ID_BOARD_CLEAR);
      ASSERT_EQ(d->SeatPlayer(0)->CurRival->result, RESULT_NONE);
      ASSERT_EQ(Rows(pf::Format("Bout=%d AND Seat=%d AND result=0", g.round, g.table)), 2);
    }
    ShowRound(5);
    const std::string named = pf::Format("第%d轮第%d台,未设胜负!", c.named.round, c.named.table);
    for (const char* button : {"1070", "1069"}) {
      pf::test::Ui()->Clear();
      EXPECT_FALSE(SchemeCommand(button)) << button;
      EXPECT_EQ(pf::test::Ui()->LastText(), named) << button;
    }
    // 退赛 pairs the round again, 结束比赛 closes the last round: both stop
    // before anything else.
    for (const char* button : {"1150", "1088"}) {
      pf::test::Ui()->Clear();
      Panel(button)->click();
      Settle(20);
      EXPECT_EQ(pf::test::Ui()->LastText(), named) << button;
    }
    EXPECT_EQ(Group()->BoutExit, 0);
    EXPECT_EQ(Group()->doneBout, 4);
    EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), 4);
    EXPECT_EQ(Rows("Bout=6"), 0);
    EXPECT_EQ(Rows("Bout=5 AND Seat>0"), round5);
    for (const Gap& g : c.gaps) {
      ShowRound(g.round);
      OnDesk(Desk(g.table), ID_BOARD_WIN);
    }
    ShowRound(5);
  }
  ASSERT_TRUE(SchemeCommand("1070")) << pf::test::Ui()->LastText();
  EXPECT_EQ(Group()->doneBout, 5);
  EXPECT_EQ(Rows("Bout=6 AND Seat>0"), 10);
}

// The same in a team event: a team match of round 1 cleared with round 3
// current stops the new round, naming round 1 and the table.
TEST_F(CorrectionRoadTest, ATeamMatchWithoutItsResultStopsTheNewRound) {
  TeamEvent("团体漏登", 2, 5);
  QuickResults({Qt::Key_F3, Qt::Key_F4});
  ASSERT_TRUE(SchemeCommand("1070")) << pf::test::Ui()->LastText();
  QuickResults({Qt::Key_F3, Qt::Key_F5});
  ASSERT_TRUE(SchemeCommand("1070")) << pf::test::Ui()->LastText();
  QuickResults({Qt::Key_F4, Qt::Key_F4});
  ASSERT_EQ(Dm()->CurBout, 3);
  ShowRound(1);
  DeskItem* d = Desk(2);
  ASSERT_NE(d, nullptr);
  player* team = d->SeatPlayer(0);
  ASSERT_TRUE(team && team->iType == 1);
  OnDesk(d, ID_BOARD_CLEAR);
  ASSERT_EQ(team->FindRival(1)->result, RESULT_NONE);
  ShowRound(3);
  pf::test::Ui()->Clear();
  EXPECT_FALSE(SchemeCommand("1070"));
  EXPECT_EQ(pf::test::Ui()->LastText(), "第1轮第2台,未设胜负!");
  EXPECT_EQ(Rows("Bout=4"), 0);
  EXPECT_EQ(Group()->doneBout, 2);
}

// ---- knockout corrections ----

class KnockoutCorrectionTest : public CorrectionRoadTest {
 protected:
  // A knockout of `n` entrants (system 3 single, 4 double) from the wizard,
  // played to its end with the first side winning every match.
  void PlayedKnockout(const std::string& title, int system, int n) {
    NewCompetition(title);
    AddByHand(Players(n, n));
    CreateMatch(system);
    ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
    for (int guard = 0; guard < 20 && Doc()->AutoInpuBout(false) != 0; ++guard)
      QuickResults({Qt::Key_F3}, "1106");
    ASSERT_EQ(Doc()->AutoInpuBout(false), 0);
  }
  // Every match that is not a bye: round, table, slot → (start number of
  // its player or 0, result).
  using State = std::map<std::tuple<int, int, int>, std::pair<int, int>>;
  static int Number(const player* p) { return p ? p->number : 0; }
  State Bracket() {
    State s;
    for (const RoundsDat& r : Doc()->m_RoundsList)
      for (CDiskBox* d : Doc()->RoundMatches(r))
        if (!d->bHidden)
          for (int slot = 0; slot < 2; ++slot) s[{r.round + 1, d->on, slot}] = {Number(d->players[slot]), d->Result};
    return s;
  }
  // The stored round records of the group, read apart from the program: per
  // (entrant number, round) its table, side and result, tables above 0 only.
  std::map<std::pair<int, int>, std::tuple<int, int, int>> StoredRows() {
    std::map<std::pair<int, int>, std::tuple<int, int, int>> out;
    CDateBise db;
    if (db.OpenMDB(path) != 1) {
      ADD_FAILURE() << "the file did not open";
      return out;
    }
    DbRecordset rs;
    if (db.ExctSql("SELECT a.[number],r.[Bout],r.[Seat],r.[order],r.[result] FROM Rival r JOIN achievement a ON "
                   "a.id=r.playid WHERE a.[Group]=? AND r.[Seat]>0",
                   {Group()->id}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
        out[{rs.Value(0).AsInt(0), rs.Value(1).AsInt(0)}] = {rs.Value(2).AsInt(0), rs.Value(3).AsInt(0),
                                                             rs.Value(4).AsInt(0)};
    db.CloseMDB(true);
    return out;
  }
  // The stored rows and the bracket say the same: every seated row is a
  // slot of its round's match at that table with the result the match gives
  // that slot, and every slot of a match has its row.
  void ExpectRowsFollowTheBracket() {
    const auto rows = StoredRows();
    std::map<std::pair<int, int>, std::tuple<int, int, int>> want;
    for (const RoundsDat& r : Doc()->m_RoundsList)
      for (CDiskBox* d : Doc()->RoundMatches(r)) {
        if (d->bHidden || d->on <= 0) continue;
        for (int slot = 0; slot < 2; ++slot) {
          const player* p = d->players[slot];
          if (!p) continue;
          const int win = d->Result == 0 || d->Result == 3 ? 0 : d->Result == 1 || d->Result == 2 ? 1 : -1;
          const int result = d->Result < 0 ? 0 : win == slot ? 1 : d->Result == 0 || d->Result == 1 ? 2 : 6;
          want[{p->number, r.round + 1}] = {d->on, slot, result};
        }
      }
    // A bye's entrant has a win without a table; only seated rows compare.
    EXPECT_EQ(rows, want);
  }
  // The bracket as a document reading the file afresh sees it.
  State Reloaded() {
    CEliminateEditDoc again;
    again.m_pDataSever = Dm();
    again.LoadData();
    State s;
    for (const RoundsDat& r : again.m_RoundsList)
      for (CDiskBox* d : again.RoundMatches(r))
        if (!d->bHidden)
          for (int slot = 0; slot < 2; ++slot) s[{r.round + 1, d->on, slot}] = {Number(d->players[slot]), d->Result};
    return s;
  }
  struct Case {
    const char* what;
    int system, entrants;
    std::vector<std::pair<int, int>> later;  // round and table of the matches named, in order
  };
  void Turn(const Case& c);
  // 设置获胜选手 on the match: its slot `slot` wins.
  void SetWinner(CDiskBox* match, int slot) {
    Doc()->m_pSeleBox = match;
    Canvas()->OnCommand(slot == 0 ? EliminateEditView::ID_ELIM_WIN_FIRST : EliminateEditView::ID_ELIM_WIN_SECOND);
    Settle(10);
  }
};

// A single and a double knockout played to the end; round 2 table 1's result
// turned round from the bracket's menu. The question names every later
// match the two players played; No leaves the file as it was; Yes takes
// those matches back to unplayed with the new winner in the old one's slot
// and the new loser where the losers go, and nobody keeps a game he did not
// play: the stored rows, the bracket and a fresh read of the file agree.
void KnockoutCorrectionTest::Turn(const Case& c) {
  {
    SCOPED_TRACE(c.what);
    PlayedKnockout(c.what, c.system, c.entrants);
    if (HasFatalFailure()) return;
    CDiskBox* m = Match(2, 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Result, 0);
    player* oldWinner = m->players[0];
    player* newWinner = m->players[1];
    const std::vector<CDiskBox*> later = m->LaterPlayed(1);
    ASSERT_FALSE(later.empty());
    std::string names;
    for (const CDiskBox* x : later) {
      if (!names.empty()) names += "、";
      names += pf::Format("第%d轮第%d台", x->Rounds + 1, x->on);
    }
    if (!c.later.empty()) {
      std::vector<std::pair<int, int>> got;
      for (const CDiskBox* x : later) got.emplace_back(x->Rounds + 1, x->on);
      EXPECT_EQ(got, c.later);
    }
    // In a double knockout the old loser played on the losers' side too.
    bool losersSide = false;
    for (const CDiskBox* x : later)
      losersSide = losersSide || x->players[0] == newWinner || x->players[1] == newWinner;
    if (c.system == 4) {
      EXPECT_TRUE(losersSide);
    }
    // It names the result it replaces, then the later matches.
    auto line = [](const player* p, const char* result) {
      return pf::Format("第1台 %d号 %s: %s\n", p->number, p->name.c_str(), result);
    };
    const std::string replaced =
        pf::Format("设置晋级将改变第2轮已录入的成绩,改变后不能恢复:\n%s%s", line(oldWinner, "胜").c_str(),
                   line(newWinner, "负").c_str());
    const std::string question =
        pf::Format(pf::LoadStr(71851).c_str(), 2, 1, names.c_str()) + "\n" + pf::LoadStr(71854);
    auto asked = [&] {
      const std::string text = pf::test::Ui()->LastText();
      EXPECT_EQ(text.find(replaced), 0u) << text;
      EXPECT_TRUE(text.size() > question.size() && text.substr(text.size() - question.size()) == question) << text;
    };

    // No: nothing changes, not a byte of the file (as an open and close
    // alone leave it).
    const State before = Bracket();
    auto reopen = [&] {
      frame.reset();
      Settle(10);
      const std::string bytes = FileBytes(path);
      EXPECT_TRUE(Open(path));
      Frame();
      Settle(50);
      return bytes;
    };
    reopen();
    const std::string bytes = reopen();
    m = Match(2, 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Bracket(), before);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDNO);
    SetWinner(m, 1);
    asked();
    EXPECT_EQ(Bracket(), before);
    EXPECT_EQ(reopen(), bytes);
    m = Match(2, 1);
    ASSERT_NE(m, nullptr);
    oldWinner = m->players[0];
    newWinner = m->players[1];

    // Yes.
    std::set<std::tuple<int, int>> named;
    for (const CDiskBox* x : m->LaterPlayed(1)) named.insert({x->Rounds + 1, x->on});
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDYES);
    SetWinner(m, 1);
    asked();
    EXPECT_EQ(m->Result, 1);
    const State after = Bracket();
    for (const auto& [key, slot] : after) {
      const auto [round, table, side] = key;
      SCOPED_TRACE(pf::Format("round %d table %d slot %d", round, table, side));
      if (named.count({round, table})) {
        EXPECT_EQ(slot.second, -1) << "a later match stays played";
        // The old winner is in none of them, unless he dropped into one on
        // the losers' side.
        if (c.system == 3) {
          EXPECT_NE(slot.first, oldWinner->number);
        }
      } else if (round != 2 || table != 1) {
        // Every other match keeps its players and result, unless a match
        // taken back fed it.
        if (before.count(key) && before.at(key).second >= 0 && slot.second >= 0) {
          EXPECT_EQ(slot, before.at(key));
        }
      }
      // The old winner plays no later match; the new one only the next
      // match, open.
      if (round > 2 && slot.first == oldWinner->number) {
        EXPECT_TRUE(c.system == 4) << "the old winner is still on the winners' way";
      }
      if (round > 2 && slot.first == newWinner->number) {
        EXPECT_EQ(slot.second, -1);
      }
    }
    // The new winner holds the old one's slot of round 3.
    const CDiskBox* next = m->pWinTo;
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->players[m->FeedsSlot(next)], newWinner);
    EXPECT_EQ(next->Result, -1);
    if (c.system == 4) {
      const CDiskBox* drop = m->pLoseTo;
      ASSERT_NE(drop, nullptr);
      const CDiskBox* at = drop;
      while (at->bHidden && at->pWinTo) at = at->pWinTo;
      EXPECT_TRUE(at->players[0] == oldWinner || at->players[1] == oldWinner);
      EXPECT_LT(at->Result, 0);
    }
    // The event is back at round 3: the group's counters say so.
    EXPECT_EQ(Doc()->AutoInpuBout(false), 3);
    EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), 2);
    ExpectRowsFollowTheBracket();
    // Standings: in a single knockout the old winner's place is that of a
    // round-2 loser.
    if (c.system == 3) {
      EXPECT_EQ(oldWinner->compositor, m->Ranking);
      EXPECT_EQ(Scalar("SELECT compositor FROM achievement WHERE id=?", {oldWinner->id}), m->Ranking);
    }
    EXPECT_EQ(Reloaded(), after);
  }
}

TEST_F(KnockoutCorrectionTest, ASingleKnockoutsCorrectionTakesBackTheLaterMatchesAndHandsNothingOn) {
  Turn({"single knockout of 16", 3, 16, {{3, 1}, {4, 1}}});
}

TEST_F(KnockoutCorrectionTest, ADoubleKnockoutsCorrectionTakesBackBothSidesLaterMatchesAndHandsNothingOn) {
  Turn({"double knockout of 8", 4, 8, {}});
}

// What the file holds of a knockout group that a change of results moves:
// the bracket as a fresh read sees it, every round record, every place and
// the round counters.
struct KnockoutFile {
  std::map<std::tuple<int, int, int>, std::pair<int, int>> bracket;
  // (number, round) → seat, order, result, score, place, points before it
  std::map<std::pair<int, int>, std::vector<double>> rows;
  std::map<int, std::vector<std::string>> places;  // number → every column of its row: place, totals
  int bout = 0, done = 0;
  bool operator==(const KnockoutFile&) const = default;
  // The records that differ from `o`'s: round records and entrants' rows.
  int Moved(const KnockoutFile& o) const {
    int n = 0;
    std::set<std::pair<int, int>> keys;
    for (const auto* m : {&rows, &o.rows})
      for (const auto& [k, v] : *m) keys.insert(k);
    for (const auto& k : keys) n += !rows.count(k) || !o.rows.count(k) || rows.at(k) != o.rows.at(k);
    for (const auto& [k, v] : places) n += !o.places.count(k) || o.places.at(k) != v;
    return n;
  }
};

class KnockoutStoreTest : public KnockoutCorrectionTest {
 protected:
  void Correct(const Case& c);
  KnockoutFile Stored() {
    KnockoutFile f;
    f.bracket = Reloaded();
    CDateBise db;
    if (db.OpenMDB(path) != 1) {
      ADD_FAILURE() << "the file did not open";
      return f;
    }
    DbRecordset rs;
    if (db.ExctSql("SELECT a.[number],r.[Bout],r.[Seat],r.[order],r.[result],r.[score],r.[compositor],r.[integral] "
                   "FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=?",
                   {Group()->id}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
        f.rows[{rs.Value(0).AsInt(0), rs.Value(1).AsInt(0)}] = {rs.Value(2).AsDouble(0), rs.Value(3).AsDouble(0),
                                                                rs.Value(4).AsDouble(0), rs.Value(5).AsDouble(0),
                                                                rs.Value(6).AsDouble(0), rs.Value(7).AsDouble(0)};
    if (db.ExctSql("SELECT * FROM achievement WHERE [Group]=?", {Group()->id}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
        std::vector<std::string>& row = f.places[rs.GetInt("number")];
        for (int c = 0; c < rs.FieldCount(); ++c) row.push_back(rs.Value(c).AsString());
      }
    DbValue v;
    db.QueryValue("SELECT [Bout] FROM [Group] WHERE id=?", {Group()->id}, v);
    f.bout = v.AsInt(-1);
    db.QueryValue("SELECT [doneBout] FROM [Group] WHERE id=?", {Group()->id}, v);
    f.done = v.AsInt(-1);
    db.CloseMDB(true);
    return f;
  }
};

// A correction through the bracket's menu (round 2 table 1 turned round,
// its later matches taken back) is one transaction of the rows it changes:
// a copy of the program killed before any of its statements leaves the old
// bracket whole, with its rows, places and counters; the copy that runs to
// its end leaves the new one, as this program's own correction does with one
// commit. A correction the file refuses leaves the file and the bracket shown
// as they were.
void KnockoutStoreTest::Correct(const Case& c) {
  {
    SCOPED_TRACE(c.what);
    PlayedKnockout(c.what, c.system, c.entrants);
    if (HasFatalFailure()) return;
    ASSERT_NE(Match(2, 1), nullptr);
    ASSERT_FALSE(Match(2, 1)->LaterPlayed(1).empty());
    const KnockoutFile old = Stored();
    const State shown = Bracket();
    const std::string before = path + ".before";
    ASSERT_TRUE(std::filesystem::copy_file(path, before, std::filesystem::copy_options::overwrite_existing));
    std::optional<KnockoutFile> changed;
    const int killed = KillAtEachStatement(
        [&] {
          pf::test::Ui()->SetNextAnswer(IDYES);
          Doc()->m_pSeleBox = Match(2, 1);
          Doc()->SetWinner(1);
        },
        [&](bool finished) {
          const KnockoutFile now = Stored();
          if (!finished) {
            EXPECT_EQ(now, old);
            return;
          }
          EXPECT_NE(now, old);
          changed = now;
        });
    EXPECT_GT(killed, 3);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(std::filesystem::copy_file(before, path, std::filesystem::copy_options::overwrite_existing));
    ASSERT_EQ(Stored(), old);

    // Refused at its commit: reported, and nothing changes.
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDYES);
    DbConnection::SetFaultHook([](const std::string& sql) { return sql == "COMMIT" ? SQLITE_IOERR : 0; });
    SetWinner(Match(2, 1), 1);
    DbConnection::SetFaultHook(nullptr);
    EXPECT_GT(pf::test::Ui()->Count(), 1u) << "the failure is reported";
    EXPECT_EQ(Stored(), old);
    EXPECT_EQ(Bracket(), shown);
    ASSERT_NE(Match(2, 1), nullptr);
    EXPECT_EQ(Match(2, 1)->Result, 0);

    // Here: one commit, each changed record written once.
    const std::shared_ptr<DbConnection> conn = Dm()->pDateBise->pConn;
    const unsigned long long writes = conn->WriteCount();
    pf::test::Ui()->SetNextAnswer(IDYES);
    EXPECT_EQ(Commits([&] { SetWinner(Match(2, 1), 1); }), 1);
    const KnockoutFile now = Stored();
    EXPECT_EQ(now, *changed);
    // The records moved, the bracket's text and the round counters.
    EXPECT_LE(conn->WriteCount() - writes, static_cast<unsigned long long>(now.Moved(old) + 2));
    ExpectRowsFollowTheBracket();
  }
}

TEST_F(KnockoutStoreTest, ASingleKnockoutsCorrectionIsOneTransactionAndAKillLeavesTheOldOrTheNewBracket) {
  Correct({"single knockout of 16", 3, 16, {}});
}

TEST_F(KnockoutStoreTest, ADoubleKnockoutsCorrectionIsOneTransactionAndAKillLeavesTheOldOrTheNewBracket) {
  Correct({"double knockout of 8", 4, 8, {}});
}

// 重建对阵图 on a double knockout whose bracket text is gone, played to its
// end: a copy of the program killed before any statement of the rebuild
// leaves the file as it was (the bracket still missing, every round record,
// place and counter kept); the copy that runs to its end leaves the bracket
// the program kept, with the same rows.
TEST_F(KnockoutStoreTest, ARebuildIsOneTransactionAndAKillLeavesTheFileBeforeOrAfter) {
  PlayedKnockout("重建对阵图", 4, 8);
  if (HasFatalFailure()) return;
  const KnockoutFile played = Stored();
  ASSERT_TRUE(Dm()->SaveGroupOtherDat(static_cast<unsigned>(Group()->id), ""));
  pf::test::Ui()->Clear();
  Doc()->LoadData();
  ASSERT_TRUE(Doc()->Unreadable());
  const KnockoutFile missing = Stored();
  EXPECT_TRUE(missing.bracket.empty());
  const int killed = KillAtEachStatement(
      [&] {
        pf::test::Ui()->SetNextAnswer(IDOK);
        if (!Doc()->RebuildFromRounds()) _exit(4);
      },
      [&](bool finished) {
        const KnockoutFile now = Stored();
        if (!finished) {
          EXPECT_EQ(now, missing);
          return;
        }
        EXPECT_EQ(now, played);
      });
  EXPECT_GT(killed, 2);
}

// ---- deleting many entrants, importing a group ----

// 删除 of many selected entrants: a copy of the program killed before any of
// its statements leaves every entrant with his rounds; the copy that runs to
// its end leaves none of those deleted.
TEST_F(KnockoutStoreTest, DeletingManyEntrantsIsOneTransaction) {
  NewCompetition("多选删除");
  AddByHand(Players(16, 4));
  ASSERT_NE(Roster(), nullptr);
  const auto everyone = [&] {
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue v;
    db.QueryValue("SELECT group_concat(number||' '||name, ',') FROM (SELECT * FROM achievement ORDER BY id)", {}, v);
    db.CloseMDB(true);
    return v.AsString();
  };
  const std::string before = everyone();
  const int killed = KillAtEachStatement(
      [&] {
        auto* sel = Roster()->List()->selectionModel();
        sel->clearSelection();
        for (int r = 0; r < 16; r += 2)
          sel->select(Roster()->Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pf::test::Ui()->SetNextAnswer(IDOK);
        Roster()->OnDelete();
      },
      [&](bool finished) {
        const std::string now = everyone();
        if (!finished) {
          EXPECT_EQ(now, before);
          return;
        }
        CDateBise db;
        ASSERT_EQ(db.OpenMDB(path), 1);
        DbValue n;
        db.QueryValue("SELECT count(*) FROM achievement", {}, n);
        EXPECT_EQ(n.AsInt(-1), 8);
        db.CloseMDB(true);
      });
  EXPECT_GT(killed, 8);
}

// A group imported from another file mid-event: a copy of the program killed
// before any statement of the import leaves the open file without the group
// and without any of its rows; the copy that runs to its end leaves it whole.
TEST_F(KnockoutStoreTest, AnImportIsOneTransactionAndAKillLeavesNoPartOfTheGroup) {
  NewCompetition("导入分组");
  AddByHand(Players(4, 2));
  const std::string sourcePath = pf::test::MakeTempDir("importkill") + "/source.kvex";
  me::fixture::Spec spec;
  me::fixture::GroupSpec g;
  g.name = "外来组";
  g.doneBout = 2;
  spec.groupList = {g};
  spec.perGroup = [](CDateBise& d, int, int gid) {
    me::fixture::EntrantsSpec e;
    e.players = 12;
    e.rounds = 3;
    e.games = true;
    return !me::fixture::AddEntrants(d, gid, e).empty();
  };
  CDateBise source;
  ASSERT_TRUE(me::fixture::BuildCompetition(source, sourcePath, spec));
  DbValue sourceId;
  ASSERT_TRUE(source.QueryValue("SELECT id FROM [Group]", {}, sourceId));
  const auto rows = [&] {
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue v;
    db.QueryValue("SELECT (SELECT count(*) FROM [Group])||'/'||(SELECT count(*) FROM GroupParameter)||'/'||"
                  "(SELECT count(*) FROM achievement)||'/'||(SELECT count(*) FROM Rival)",
                  {}, v);
    db.CloseMDB(true);
    return v.AsString();
  };
  const std::string before = rows();
  // Whole: one group more, with its settings row, its 12 entrants and every
  // round record of theirs.
  DbValue sourceRounds;
  ASSERT_TRUE(source.QueryValue("SELECT count(*) FROM Rival", {}, sourceRounds));
  const std::string whole = pf::Format("%d/%d/%d/%d", Scalar("SELECT count(*) FROM [Group]") + 1,
                                       Scalar("SELECT count(*) FROM GroupParameter") + 1,
                                       Scalar("SELECT count(*) FROM achievement") + 12,
                                       Scalar("SELECT count(*) FROM Rival") + sourceRounds.AsInt(0));
  int wholeBeforeTheEnd = 0;
  const std::string kept = path + ".before";
  ASSERT_TRUE(std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing));
  const int killed = KillAtEachStatement(
      [&] {
        fGroup* copied = CGroupCopy(source, *Dm()->pDateBise).CopyGroup(sourceId.AsInt(0));
        if (!copied) _exit(4);
      },
      [&](bool finished) {
        const std::string now = rows();
        if (finished) {
          EXPECT_EQ(now, whole);
          return;
        }
        // Killed after its commit (reading what it wrote back), the copy is
        // whole; the next copy starts from the file without it.
        if (now == whole) {
          ++wholeBeforeTheEnd;
          std::filesystem::copy_file(kept, path, std::filesystem::copy_options::overwrite_existing);
          return;
        }
        EXPECT_EQ(now, before);
      });
  EXPECT_GT(killed - wholeBeforeTheEnd, 10);
  DbValue groups;
  CDateBise db;
  ASSERT_EQ(db.OpenMDB(path), 1);
  ASSERT_TRUE(db.QueryValue("SELECT count(*) FROM achievement a JOIN [Group] g ON g.id=a.[Group] WHERE g.name='外来组'",
                            {}, groups));
  EXPECT_EQ(groups.AsInt(-1), 12);
  db.CloseMDB(true);
}

// ---- a round robin that cannot be created whole ----

// The program's engines, with the round robin's round `stopAt` refused.
class StopsAtRound : public MatchEngines {
 public:
  StopsAtRound(std::unique_ptr<MatchEngines> engines, int round) : in_(std::move(engines)), stopAt_(round) {}
  int PairFirstRound(CMainDataSever& dm, fGroup& g, player* list, const CreateGameChoice& c, int round) override {
    return in_->PairFirstRound(dm, g, list, c, round);
  }
  bool HasCycle() const override { return in_->HasCycle(); }
  bool CycleRound(player* list, int round, int byeLast) override {
    return round != stopAt_ && in_->CycleRound(list, round, byeLast);
  }
  void CycleEnd() override { in_->CycleEnd(); }

 private:
  std::unique_ptr<MatchEngines> in_;
  int stopAt_;
};

class RoundRobinCreationTest : public MatchDayTest {};

// A six-player round robin whose pairing stops at a round (the first, one
// in the middle, the last), or whose file refuses the commit, is not
// created: the organiser is told so, the roster stays with nothing to
// publish, and the file and memory hold the group as before; created again
// with nothing in the way, it is made whole.
TEST_F(RoundRobinCreationTest, ARoundRobinThatFailsPartWayIsNotCreatedAndLeavesTheFileAsItWas) {
  NewCompetition("循环赛未建成");
  AddByHand(Players(6, 3));
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::NameList);
  const int id = Group()->id;
  const int type = Scalar("SELECT BpType FROM [Group] WHERE id=?", {id});
  const int rounds = Scalar("SELECT Bout FROM [Group] WHERE id=?", {id});
  auto create = [&] {
    dialogs->On("CreateGameSheet", [&](QDialog* d) {
      auto* w = qobject_cast<QWizard*>(d);
      Press(w, "system1");
      w->button(QWizard::FinishButton)->click();
    });
    pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
    Ctl<QPushButton>(Frame().RightPane(), "createMatchButton")->click();
    dialogs->Off("CreateGameSheet");
    Settle(150);
  };
  struct Case {
    const char* what;
    int stopAt;  // the round the engine refuses; 0 none
    bool commitRefused;
  };
  const std::string notMade = pf::LoadStr(71874).substr(0, pf::LoadStr(71874).find("%d"));
  for (const Case& c : {Case{"round 1", 1, false}, Case{"round 3", 3, false}, Case{"round 5", 5, false},
                        Case{"the commit", 0, true}}) {
    SCOPED_TRACE(c.what);
    SetMatchEngines(std::make_unique<StopsAtRound>(CreateLibraryEngines(), c.stopAt));
    if (c.commitRefused)
      DbConnection::SetFaultHook([](const std::string& sql) { return sql == "COMMIT" ? SQLITE_IOERR : 0; });
    pf::test::Ui()->Clear();
    create();
    DbConnection::SetFaultHook(nullptr);
    const auto shown = pf::test::Ui()->Messages();
    bool told = false;
    for (const auto& m : shown) {
      told = told || m.text.rfind(notMade, 0) == 0;
      EXPECT_NE(m.text, pf::LoadStr(352)) << "asked to publish a match not made";
    }
    EXPECT_TRUE(told) << pf::test::Ui()->LastText();
    if (c.stopAt > 0) {
      // The round named is the one that could not be paired.
      bool named = false;
      for (const auto& m : shown) named = named || m.text == pf::Format(pf::LoadStr(71874).c_str(), c.stopAt);
      EXPECT_TRUE(named);
    }
    EXPECT_EQ(Frame().RightPaneKind(), PaneKind::NameList);
    EXPECT_EQ(Group()->doneBout, -1);
    EXPECT_EQ(Group()->BpType, type);
    EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), -1);
    EXPECT_EQ(Scalar("SELECT BpType FROM [Group] WHERE id=?", {id}), type);
    EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), rounds);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?)", {id}),
              0);
    for (player* p = Dm()->PlayerHead; p; p = p->next) EXPECT_EQ(p->RivalHead, nullptr) << p->name;
  }
  SetMatchEngines(CreateLibraryEngines());
  pf::test::Ui()->Clear();
  create();
  EXPECT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele) << pf::test::Ui()->LastText();
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), 5);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?)", {id}),
            30);
}

// ---- a card table's score ----

class HowellScoreTest : public howell::HowellTest {
 protected:
  // 录入得分 on table `number` with the two scores typed; whether it opened.
  bool TypeScore(CIntegralView* board, int number, const QString& left, const QString& right) {
    if (!Hover(board, number, 0)) return false;
    bool opened = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      if (dlg->objectName() != "CInputScoreDlg" && !dlg->findChild<QLineEdit*>("3060")) {
        dlg->reject();
        return;
      }
      opened = true;
      dlg->findChild<QLineEdit*>("3060")->setText(left);
      dlg->findChild<QLineEdit*>("3061")->setText(right);
      dlg->findChild<QPushButton*>("1")->click();
    });
    board->OnCommand(ID_BOARD_GAMESCORE);
    bars::Settle(10);
    return opened;
  }
  static bool Shows(const DeskItem* d, const char* icon) {
    return std::any_of(d->steps.begin(), d->steps.end(),
                       [&](const DrawStep& s) { return s.kind == DrawStep::Image && s.name == icon; });
  }
  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(-1);
  }
};

// A Howell table's score comes from its deals: 录入得分 refuses a score
// that is not theirs (a table drawn 2:2 typed 7:1, a table whose deals are
// not in), says why, and leaves the table's records, the file and the desk
// as they were; the deals' own score is taken.
TEST_F(HowellScoreTest, ATableScoreAgainstItsDealsIsRefused) {
  FirstTable t;
  ASSERT_NO_FATAL_FAILURE(StartAtFirstTable(t));
  auto& [path, view, board, left, right] = t;
  // 2 levels to the left, 1 and 1 to the right: a drawn table.
  ASSERT_TRUE(Deals(board, 1, {1, 2, 2}, {2, 1, 1}));
  ASSERT_EQ(left->CurRival->result, RESULT_DRAW);
  ASSERT_EQ(left->CurRival->score, 2.0f);
  auto stored = [&](const player* p) {
    return std::make_pair(Scalar("SELECT CAST(score AS INTEGER) FROM Rival WHERE playid=? AND Bout=1", {p->id}),
                          Scalar("SELECT result FROM Rival WHERE playid=? AND Bout=1", {p->id}));
  };
  const auto drawn = std::make_pair(2, int(RESULT_DRAW));

  struct Case {
    const char* what;
    int table;
    QString left, right;
    std::string message;  // empty: taken
  } cases[] = {
      {"7:1 against deals of 2:2", 1, "7", "1", pf::Format(pf::LoadStr(71856).c_str(), 1, "2", "2", "7:1")},
      {"a win against a drawn table", 1, "3", "2", pf::Format(pf::LoadStr(71856).c_str(), 1, "2", "2", "3:2")},
      {"a table without its deals", 2, "5", "3", pf::Format(pf::LoadStr(71855).c_str(), 2, 3, "5:3")},
      {"the deals' own score", 1, "2", "2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeskItem* d = board->Renderer().DeskByNumber(c.table);
    ASSERT_TRUE(d && d->SeatPlayer(0) && d->SeatPlayer(1));
    const auto was0 = stored(d->SeatPlayer(0)), was1 = stored(d->SeatPlayer(1));
    const float mem0 = d->SeatPlayer(0)->CurRival->score;
    pf::test::Ui()->Clear();
    ASSERT_TRUE(TypeScore(board, c.table, c.left, c.right));
    if (c.message.empty()) {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    } else {
      EXPECT_EQ(pf::test::Ui()->LastText(), c.message);
    }
    // Memory, the file and the desk keep (or take) the deals' result.
    EXPECT_EQ(d->SeatPlayer(0)->CurRival->score, mem0);
    EXPECT_EQ(stored(d->SeatPlayer(0)), was0);
    EXPECT_EQ(stored(d->SeatPlayer(1)), was1);
    if (c.table == 1) {
      EXPECT_EQ(stored(left), drawn);
      EXPECT_EQ(stored(right), drawn);
      EXPECT_EQ(left->CurRival->result, RESULT_DRAW);
      EXPECT_EQ(right->CurRival->result, RESULT_DRAW);
      EXPECT_TRUE(Shows(d, "Deuce.png"));
      EXPECT_FALSE(Shows(d, "Success.png"));
    } else {
      EXPECT_EQ(d->SeatPlayer(0)->CurRival->result, RESULT_NONE);
      EXPECT_FALSE(Shows(d, "Success.png"));
    }
  }
}

}  // namespace
