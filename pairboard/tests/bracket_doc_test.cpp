#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "board_test_util.h"
#include "eventsetup/GroupCopy.h"
#include "pairboard/EliminateEditDoc.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

class BracketDocTest : public board_test::BoardTest {
 protected:
  // A knockout group of `n` entrants whose round 1 is `seating`; opened.
  void Make(int n, int bpType, std::vector<board_test::Seating> seating = {}) {
    me::fixture::GroupSpec g;
    g.BpType = bpType;
    g.doneBout = 0;
    Build(g, n, seating);
    m.SetDateBise(&db);
    ASSERT_NE(Group(), nullptr);
    doc.m_pDataSever = &m;
  }
  std::string Stored() { return m.LoadGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group)); }
  int Count(const std::string& sql) {
    DbValue v;
    db.QueryValue(sql, {}, v);
    return v.AsInt(-1);
  }
  // Every round record of the file, in one text.
  std::string Rounds() {
    DbValue v;
    db.QueryValue("SELECT group_concat(playid||'/'||Bout||'/'||Seat||'/'||[order]||'/'||result, ' ') FROM "
                  "(SELECT * FROM Rival ORDER BY playid, Bout)",
                  {}, v);
    return v.AsString();
  }
  Json::Value StoredJson() {
    Json::Value v;
    Json::Reader().parse(Stored(), v);
    return v;
  }
  // Every open match of the round the event has reached is won by `slot`
  // through the results dialog, whose rows the test writes.
  void PlayRound(int slot) {
    doc.resultsDialog = [&, slot](CEliminateEditDoc& d, int round) {
      for (const RoundsDat& r : d.m_RoundsList) {
        if (r.round != round - 1) continue;
        for (CDiskBox* x : d.RoundMatches(r)) {
          if (x->bHidden || !x->players[0] || !x->players[1]) continue;
          x->GetRival(x->players[slot])->result = 1;
          x->GetRival(x->players[1 - slot])->result = 2;
        }
      }
      return true;
    };
    doc.Resultsinput(0);
  }
  // 添加新阶段 on the header of the first section's round `index` (from 0):
  // the new section, or null.
  CEliminateBox* AddSonSection(size_t index) {
    auto* top = dynamic_cast<CElminBox*>(doc.m_PageList.front()->SonBox.front());
    if (!top || index >= top->RoundsList.size()) return nullptr;
    auto* header = new CRoundsBox(1, 1);
    header->pRound = top->RoundsList[index];
    top->AddChild(header);
    doc.m_pSeleBox = header;
    if (!doc.CreateSonElimBox()) return nullptr;
    return dynamic_cast<CEliminateBox*>(doc.m_pSeleBox);
  }
  CEliminateEditDoc doc;
};

std::vector<board_test::Seating> Pairs(int n) {
  std::vector<board_test::Seating> s;
  for (int i = 0; i < n; ++i) s.push_back({i, i / 2 + 1, i % 2, 0});
  return s;
}

// Round 1 of `n` entrants as a draw into a bracket of the next power of two
// seats it: one table per match, each bye at a table of its own.
std::vector<board_test::Seating> Drawn(int n) {
  int size = 2;
  while (size < n) size *= 2;
  const int tables = size / 2;
  std::vector<board_test::Seating> s;
  int next = 0;
  for (int t = 1; t <= tables; ++t) {
    s.push_back({next++, t, 0, 0});
    if (t <= n - tables) s.push_back({next++, t, 1, 0});
  }
  return s;
}

}  // namespace

TEST_F(BracketDocTest, NewBracketFromTheRoundOneDraw) {
  // Tables 1: entrant 1 alone; 2: 5 against 4; 3: 3 alone; 4: 2 alone.
  Make(5, 3, {{0, 1, 0, 0}, {4, 2, 0, 0}, {3, 2, 1, 0}, {2, 3, 0, 0}, {1, 4, 0, 0}});
  doc.LoadData();
  EXPECT_EQ(doc.title, "Tavrix-对阵图");
  ASSERT_FALSE(Stored().empty());  // saved at once
  const std::vector<CDiskBox*> first = doc.RoundMatches(doc.m_RoundsList.front());
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[1]->players[0], ByNumber(5));
  EXPECT_EQ(first[1]->players[1], ByNumber(4));
  EXPECT_EQ(first[1]->on, 1);
  const int byeWinners[] = {1, 3, 2};
  const CDiskBox* byes[] = {first[0], first[2], first[3]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(byes[i]->bHidden);
    EXPECT_EQ(byes[i]->on, 0);
    EXPECT_EQ(byes[i]->players[0] ? byes[i]->players[0] : byes[i]->players[1], ByNumber(byeWinners[i]));
  }
  const Json::Value v = StoredJson();
  EXPECT_EQ(v["data"].size(), 1u);
  EXPECT_EQ(v["ResultVal"][0].size(), 4u);
  EXPECT_EQ(v["ResultVal"][0][0]["play"][1].asInt(), -1);  // a bye's empty slot
  EXPECT_EQ(v["ResultVal"][0][0]["Prom"].asInt(), 0);
  EXPECT_EQ(Group()->Bout, 3);
  EXPECT_EQ(Group()->doneBout, 0);
}

TEST_F(BracketDocTest, SaveLoadSaveGivesTheSameTextAndWritesNoRound) {
  Make(16, 4, Pairs(16));
  doc.LoadData();
  const Json::Value v = StoredJson();
  EXPECT_EQ(v["data"].size(), 3u);
  EXPECT_EQ(v["ResultVal"][0].size(), 8u);
  PlayRound(0);
  PlayRound(1);
  ASSERT_TRUE(doc.SetPaperSize(8));
  EXPECT_FALSE(doc.SetPaperSize(8));
  EXPECT_FALSE(doc.SetPaperSize(7));
  const std::string saved = Stored();
  EXPECT_NE(saved.find("胜者区"), std::string::npos);  // Chinese names as UTF-8
  const int rows = Count("SELECT COUNT(*) FROM Rival");
  const int changes = Count("SELECT total_changes()");
  CEliminateEditDoc again;
  again.m_pDataSever = &m;
  again.LoadData();
  EXPECT_EQ(Count("SELECT total_changes()"), changes);  // loading writes nothing
  EXPECT_EQ(again.m_dmPaperSize, 8);
  EXPECT_EQ(again.m_szPaper[1], 420);
  ASSERT_EQ(again.OnSaveDat(0), 1);
  EXPECT_EQ(Stored(), saved);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Rival"), rows);

  // An unparseable text is kept, named, and nothing is generated.
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), "{broken"));
  CEliminateEditDoc broken;
  broken.m_pDataSever = &m;
  broken.LoadData();
  EXPECT_EQ(Stored(), "{broken");
  EXPECT_TRUE(broken.m_PageList.empty());
  EXPECT_FALSE(pf::test::Ui()->LastText().empty());
}

// A stored bracket that cannot be read: the commands that write do nothing
// (no round counters of 0, no empty bracket over the kept text, no end of
// the event), and the bracket is rebuilt from the group's stored rounds only
// after the user confirms, the damaged text kept in a file beside the
// competition.
TEST_F(BracketDocTest, AnUnreadableBracketIsLeftAloneUntilItIsRebuiltFromTheRounds) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  PlayRound(0);  // round 1 decided: the first seat wins
  ASSERT_EQ(doc.AutoInpuBout(false), 2);
  const std::string good = Stored();
  const int gid = Group()->id;
  const std::string counters = "SELECT Bout*1000+doneBout*10+BoutExit FROM [Group] WHERE id=" + std::to_string(gid);
  const int stored = Count(counters);
  const std::string damaged = good.substr(0, good.size() / 2);
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), damaged));

  CEliminateEditDoc broken;
  broken.m_pDataSever = &m;
  pf::test::Ui()->Clear();
  broken.LoadData();
  EXPECT_TRUE(broken.Unreadable());
  EXPECT_FALSE(pf::test::Ui()->LastText().empty());
  broken.resultsDialog = [](CEliminateEditDoc&, int) { return true; };
  broken.Resultsinput(0);
  EXPECT_FALSE(broken.SetPaperSize(8));
  EXPECT_EQ(broken.OnSaveDat(0), 0);
  broken.OnEndOff();
  EXPECT_EQ(broken.m_bEndOff, 0);
  EXPECT_EQ(Stored(), damaged);
  EXPECT_EQ(Count(counters), stored);

  // Declined: nothing happens.
  const std::string beside = db.FilePath + ".bracket-" + std::to_string(gid) + ".txt";
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_FALSE(broken.RebuildFromRounds());
  EXPECT_EQ(Stored(), damaged);
  EXPECT_FALSE(pf::FileExists(beside));

  // Confirmed: the damaged text is kept beside the file, and the bracket comes
  // back from the stored rounds with round 1's results.
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_TRUE(broken.RebuildFromRounds());
  EXPECT_FALSE(broken.Unreadable());
  std::string kept;
  ASSERT_TRUE(pf::ReadWholeFile(beside, kept));
  EXPECT_EQ(kept, damaged);
  EXPECT_EQ(broken.AutoInpuBout(false), 2);
  CEliminateEditDoc again;
  again.m_pDataSever = &m;
  again.LoadData();
  EXPECT_FALSE(again.Unreadable());
  ASSERT_FALSE(again.m_RoundsList.empty());
  for (const CDiskBox* x : again.RoundMatches(again.m_RoundsList.front())) {
    EXPECT_EQ(x->Result, 0);
    ASSERT_NE(x->pWinTo, nullptr);
  }
  EXPECT_EQ(again.AutoInpuBout(false), 2);
}

TEST_F(BracketDocTest, ResultsRoundByRoundAndTheEndOfTheEvent) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  EXPECT_EQ(doc.AutoInpuBout(false), 1);
  // The result table: first and second entrant's codes to the match result.
  struct Row {
    int a, b, result;
  };
  const Row rows[] = {{1, 2, 0}, {2, 1, 1}, {6, 6, 4}, {6, 1, 2}, {1, 6, 3}, {4, 4, 4}, {4, 1, 2}, {1, 4, 3}};
  // Each row starts from a new bracket of an undecided round 1: a bracket
  // is only ever made anew for a group that has not played.
  auto undecided = [&] {
    for (player* p = m.PlayerHead; p; p = p->next)
      for (Rival* x = p->RivalHead; x; x = x->next) x->result = 0;
    ASSERT_TRUE(db.ExecuteSql("UPDATE Rival SET result=0"));
    ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), ""));
  };
  for (const Row& r : rows) {
    CEliminateEditDoc d;
    d.m_pDataSever = &m;
    undecided();
    d.LoadData();
    d.resultsDialog = [&r](CEliminateEditDoc& dd, int round) {
      CDiskBox* x = dd.RoundMatches(dd.m_RoundsList.front()).front();
      x->GetRival(x->players[0])->result = static_cast<unsigned char>(r.a);
      x->GetRival(x->players[1])->result = static_cast<unsigned char>(r.b);
      return round == 1;
    };
    d.Resultsinput(0);
    EXPECT_EQ(d.RoundMatches(d.m_RoundsList.front()).front()->Result, r.result) << r.a << "/" << r.b;
  }
  // Two draws leave the match open.
  undecided();
  CEliminateEditDoc e;
  e.m_pDataSever = &m;
  e.LoadData();
  e.resultsDialog = [](CEliminateEditDoc& dd, int) {
    CDiskBox* x = dd.RoundMatches(dd.m_RoundsList.front()).front();
    x->GetRival(x->players[0])->result = 3;
    x->GetRival(x->players[1])->result = 3;
    return true;
  };
  e.Resultsinput(0);
  EXPECT_EQ(e.RoundMatches(e.m_RoundsList.front()).front()->Result, -1);

  // Round 2 is not paired yet: refused with string 298.
  e.Resultsinput(2);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(298));

  // Ending with round 1 open asks about round 1; Cancel keeps it running.
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  e.OnEndOff();
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(303).c_str(), 1));
  EXPECT_EQ(e.m_bEndOff, 0);
}

// Entrants sitting out round 1 are left out by the draw and so by the
// bracket: with one of 9 or 17 out, the bracket has the size of the 8 or 16
// seated, every match can be decided and the event ends.
TEST_F(BracketDocTest, TheBracketHoldsTheEntrantsTheDrawSeated) {
  for (int n : {9, 17}) {
    SCOPED_TRACE(n);
    std::vector<board_test::Seating> seating = Pairs(n - 1);
    seating.push_back({n - 1, -1, 0, RESULT_OUT});
    Make(n, 3, seating);
    CEliminateEditDoc d;
    d.m_pDataSever = &m;
    d.LoadData();
    ASSERT_FALSE(d.m_RoundsList.empty());
    const std::vector<CDiskBox*> first = d.RoundMatches(d.m_RoundsList.front());
    EXPECT_EQ(first.size(), static_cast<size_t>((n - 1) / 2));
    for (const CDiskBox* x : first) EXPECT_TRUE(x->players[0] && x->players[1]);
    d.resultsDialog = [](CEliminateEditDoc& dd, int round) {
      for (const RoundsDat& r : dd.m_RoundsList) {
        if (r.round != round - 1) continue;
        for (CDiskBox* x : dd.RoundMatches(r)) {
          if (x->bHidden || !x->players[0] || !x->players[1]) continue;
          x->GetRival(x->players[0])->result = 1;
          x->GetRival(x->players[1])->result = 2;
        }
      }
      return true;
    };
    for (int guard = 0; guard < 10 && d.AutoInpuBout(false) != 0; ++guard) d.Resultsinput(0);
    EXPECT_EQ(d.AutoInpuBout(false), 0) << "a match nobody can decide";
    pf::test::Ui()->Clear();
    d.OnEndOff();
    EXPECT_EQ(d.m_bEndOff, 1);
  }
}

TEST_F(BracketDocTest, DoubleKnockoutPlayedToTheEndAndReloaded) {
  Make(16, 4, Pairs(16));
  doc.LoadData();
  for (int guard = 0; guard < 20 && doc.AutoInpuBout(false) != 0; ++guard) PlayRound(guard % 2);
  EXPECT_EQ(doc.AutoInpuBout(false), 0);
  EXPECT_EQ(doc.AutoInpuBout(true), static_cast<int>(doc.m_RoundsList.size()) - (doc.m_RoundsList.back().MisList.front()->pFirst->bHidden ? 1 : 0));
  EXPECT_EQ(Group()->doneBout, doc.AutoInpuBout(true) - 1);
  const std::string saved = Stored();
  CEliminateEditDoc again;
  again.m_pDataSever = &m;
  again.LoadData();
  ASSERT_EQ(again.OnSaveDat(0), 1);
  EXPECT_EQ(Stored(), saved);  // reloaded unchanged

  // Ending computes the standings once; pressing again reopens.
  doc.OnEndOff();
  EXPECT_EQ(doc.m_bEndOff, 1);
  EXPECT_EQ(Count("SELECT BoutExit FROM [Group] WHERE id=" + std::to_string(Group()->id)), -1);
  doc.OnEndOff();
  EXPECT_EQ(doc.m_bEndOff, 0);
  EXPECT_EQ(Count("SELECT BoutExit FROM [Group] WHERE id=" + std::to_string(Group()->id)), 0);
}

// Round 2 entered again with its first match turned round after the final
// was played: asked once, naming the final; No keeps the match and writes
// its players' rows back as the bracket holds them; Yes takes the final
// back to unplayed, the new winner in the old one's slot.
TEST_F(BracketDocTest, ARoundEnteredAgainAsksBeforeItTakesBackLaterMatches) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  for (int guard = 0; guard < 10 && doc.AutoInpuBout(false) != 0; ++guard) PlayRound(0);
  ASSERT_EQ(doc.AutoInpuBout(false), 0);
  ASSERT_GE(doc.m_RoundsList.size(), 3u);
  CDiskBox* match = doc.RoundMatches(doc.m_RoundsList[1]).front();
  ASSERT_EQ(match->Result, 0);
  player* a = match->players[0];
  player* b = match->players[1];
  ASSERT_TRUE(a && b);
  auto stored = [&](const player* p, int round, const char* column) {
    return Count(pf::Format("SELECT [%s] FROM Rival WHERE Bout=%d AND playid=%d", column, round, p->id));
  };
  const std::string bracket = Stored();
  doc.resultsDialog = [&](CEliminateEditDoc&, int round) {
    EXPECT_EQ(round, 2);
    match->GetRival(a)->result = 2;
    match->GetRival(b)->result = 1;
    return true;
  };
  // It names the result it replaces, then the later match.
  const std::string replaced = pf::Format("录入成绩将改变第2轮已录入的成绩,改变后不能恢复:\n第1台 %d号 %s: 胜\n第1台 %d号 %s: 负\n",
                                          a->number, a->name.c_str(), b->number, b->name.c_str());
  const std::string question =
      pf::Format(pf::LoadStr(71851).c_str(), 2, 1, "第3轮第1台") + "\n" + pf::LoadStr(71854);
  auto asked = [&] {
    const std::string text = pf::test::Ui()->LastText();
    EXPECT_EQ(text.find(replaced), 0u) << text;
    EXPECT_NE(text.find("第3轮已录入的成绩"), std::string::npos) << text;  // the final taken back
    EXPECT_TRUE(text.size() > question.size() && text.substr(text.size() - question.size()) == question) << text;
  };
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  doc.Resultsinput(2);
  asked();
  EXPECT_EQ(match->Result, 0);
  EXPECT_EQ(Stored(), bracket);
  EXPECT_EQ(stored(a, 2, "result"), 1);
  EXPECT_EQ(stored(b, 2, "result"), 2);
  EXPECT_EQ(stored(a, 3, "result"), 1);

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  doc.Resultsinput(2);
  asked();
  EXPECT_EQ(match->Result, 1);
  CDiskBox* fin = match->pWinTo;
  ASSERT_NE(fin, nullptr);
  EXPECT_EQ(fin->Result, -1);
  EXPECT_EQ(fin->players[match->FeedsSlot(fin)], b);
  EXPECT_EQ(stored(b, 2, "result"), 1);
  EXPECT_EQ(stored(a, 2, "result"), 2);
  EXPECT_EQ(stored(b, 3, "Seat"), fin->on);
  EXPECT_EQ(stored(b, 3, "result"), 0);
  EXPECT_EQ(stored(a, 3, "Seat"), -1);
  EXPECT_EQ(stored(a, 3, "result"), 0);
  player* other = fin->players[1 - match->FeedsSlot(fin)];
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(stored(other, 3, "result"), 0);
  EXPECT_EQ(Group()->doneBout, 2);
  // The stored bracket, read again, holds the same.
  CEliminateEditDoc again;
  again.m_pDataSever = &m;
  again.LoadData();
  const CDiskBox* m2 = again.RoundMatches(again.m_RoundsList[1]).front();
  EXPECT_EQ(m2->Result, 1);
  EXPECT_EQ(m2->pWinTo->Result, -1);
  EXPECT_EQ(m2->pWinTo->players[m2->FeedsSlot(m2->pWinTo)], b);
}

// 录入成绩 of the pane enters the round the event has reached and brings the
// group's round counters, behind the bracket in the file, in step with it.
// The dialog turns round 2's played match round: No leaves the file byte for
// byte as it was and memory its counters; Yes stores them with the result.
TEST_F(BracketDocTest, TheRoundReachedIsEnteredWithTheCountersItSets) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    Make(8, 3, Pairs(8));
    doc.LoadData();
    PlayRound(0);
    CDiskBox* match = doc.RoundMatches(doc.m_RoundsList[1]).front();
    doc.m_pSeleBox = match;
    doc.SetWinner(0);
    ASSERT_EQ(match->Result, 0);
    ASSERT_EQ(Group()->doneBout, 1);
    ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET [doneBout]=0 WHERE id=?", {Group()->id}));
    Group()->doneBout = 0;
    doc.resultsDialog = [&](CEliminateEditDoc&, int round) {
      EXPECT_EQ(round, 2);
      match->GetRival(match->players[0])->result = 2;
      match->GetRival(match->players[1])->result = 1;
      return true;
    };
    std::string before, after;
    ASSERT_TRUE(pf::ReadWholeFile(path, before));
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    doc.Resultsinput(0);
    EXPECT_EQ(pf::test::Ui()->LastText().find("录入成绩将改变第2轮已录入的成绩"), 0u) << pf::test::Ui()->LastText();
    ASSERT_TRUE(pf::ReadWholeFile(path, after));
    const int stored = Count(pf::Format("SELECT [doneBout] FROM [Group] WHERE id=%d", Group()->id));
    if (answer == IDNO) {
      EXPECT_TRUE(after == before) << "the file changed";
      EXPECT_EQ(Group()->doneBout, 0);
      EXPECT_EQ(match->Result, 0);
    } else {
      EXPECT_EQ(Group()->doneBout, 1);
      EXPECT_EQ(stored, 1);
      EXPECT_EQ(match->Result, 1);
    }
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
  }
}

// Without an open file the knockout's store runs the change in memory: a
// change that keeps nothing leaves every total as it found it, one that
// keeps its results has the totals summed from them.
TEST_F(BracketDocTest, WithoutAFileOnlyAKeptChangeSumsTheTotals) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  PlayRound(0);
  m.SetDateBise(nullptr);
  auto totals = [&] {
    std::vector<float> out;
    for (player* p = m.PlayerHead; p; p = p->next) out.push_back(p->integral);
    return out;
  };
  for (player* p = m.PlayerHead; p; p = p->next) p->integral = -1.0f;
  const std::vector<float> marked = totals();
  ASSERT_EQ(marked.size(), 8u);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "nothing kept");
    int runs = 0;
    const auto change = [&] {
      ++runs;
      return keep;
    };
    EXPECT_TRUE(bracket::StoreKnockoutChange(&m, nullptr, change, nullptr));
    EXPECT_EQ(runs, 1);
    if (keep) {
      EXPECT_NE(totals(), marked);
    } else {
      EXPECT_EQ(totals(), marked);
    }
  }
  ASSERT_TRUE(m.SetDateBise(&db));
}

TEST_F(BracketDocTest, PlacesPagesAndSonSections) {
  Make(16, 3, Pairs(16));
  doc.LoadData();
  // Final places: places 9 (round 1) and 5 (round 2) with Bout 4 give 5.
  player* p = ByNumber(1);
  for (Rival* r = p->RivalHead; r; r = r->next) r->compositor = 0;
  doc.RoundMatches(doc.m_RoundsList[0]).front()->GetRival(p)->compositor = 9;
  doc.RoundMatches(doc.m_RoundsList[1]).front()->GetRival(p)->compositor = 5;
  Group()->Bout = 4;
  doc.SumRanking();
  EXPECT_EQ(p->compositor, 5);
  EXPECT_EQ(Count("SELECT compositor FROM achievement WHERE id=" + std::to_string(p->id)), 5);

  // A son section for the quarter-final losers, then deleting it.
  PlayRound(0);
  PlayRound(0);
  CElminBox* top = dynamic_cast<CElminBox*>(doc.m_PageList.front()->SonBox.front());
  ASSERT_NE(top, nullptr);
  CEliminateBox* son = AddSonSection(1);
  ASSERT_NE(son, nullptr);
  EXPECT_EQ(son->objname, pf::Format(pf::LoadStr(296).c_str(), 5, 8));
  EXPECT_EQ(top->RoundsList[1]->pSon, son);
  doc.m_pSeleBox = top;
  EXPECT_EQ(doc.DeleElimBox(), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(300).c_str(), top->objname.c_str()));
  const size_t roundsBefore = doc.m_RoundsList.size();
  doc.m_pSeleBox = son;
  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_EQ(doc.DeleElimBox(), 1);
  EXPECT_EQ(top->RoundsList[1]->pSon, nullptr);
  for (CDiskBox* d = top->RoundsList[1]->pFirst; d; d = d->pNextInRound) EXPECT_EQ(d->pLoseTo, nullptr);
  EXPECT_LE(doc.m_RoundsList.size(), roundsBefore);

  // Pages: a non-empty page stays; an empty one goes and the one before it becomes current.
  doc.m_pSeleBox = doc.m_PageList.front();
  EXPECT_EQ(doc.DelePage(), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(299));
  for (int i = 0; i < 2; ++i) {
    auto* extra = new CPageBox("page1");
    doc.m_PageList.push_back(extra);
  }
  doc.m_pSeleBox = doc.m_PageList[2];
  EXPECT_EQ(doc.DelePage(), 1);
  EXPECT_EQ(doc.m_pCurPage, doc.m_PageList[1]);
}

TEST(BracketPlacement, FreeRectanglesAndNewPages) {
  CEliminateEditDoc doc;
  auto* page = new CPageBox("page1");
  page->Rect = {0, 0, 600, 800};
  doc.m_PageList.push_back(page);
  doc.m_pCurPage = page;
  auto* a = new CBox("a");
  a->Rect = {0, 0, 400, 300};
  doc.AddBox(a);
  EXPECT_EQ(a->Rect.left, 0);
  EXPECT_EQ(a->Rect.top, 0);
  auto* b = new CBox("b");
  b->Rect = {0, 0, 500, 400};
  doc.AddBox(b);
  EXPECT_EQ(b->Rect.top, 300);  // below the first
  EXPECT_EQ(page->SonBox.size(), 2u);
  auto* c = new CBox("c");
  c->Rect = {0, 0, 600, 200};
  doc.AddBox(c);  // no room left: a new page
  ASSERT_EQ(doc.m_PageList.size(), 2u);
  EXPECT_EQ(doc.m_pCurPage, doc.m_PageList[1]);
  EXPECT_EQ(c->pParent, doc.m_PageList[1]);
  auto* big = new CBox("big");
  big->Rect = {0, 0, 900, 900};
  doc.AddBox(big);  // cut to the page
  EXPECT_EQ(big->Rect.right - big->Rect.left, 600);
  EXPECT_EQ(big->Rect.bottom - big->Rect.top, 800);
  std::vector<FreeRect> free = GetDiffRect(*page);
  EXPECT_FALSE(free.empty());
}

// The 3~4名 section of a knockout of eight, its match won by its first
// side: 删除 names both results in a question whose default is No; No, and
// a file that refuses the change, leave every round record and the bracket
// as they were; Yes takes the section and its results away in one change,
// with the places.
TEST_F(BracketDocTest, DeletingAPlacementSectionWithResultsAsksAndStoresItAsOneChange) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  PlayRound(0);
  PlayRound(0);
  CEliminateBox* son = AddSonSection(1);
  ASSERT_NE(son, nullptr);
  PlayRound(0);
  ASSERT_EQ(son->Matches().size(), 1u);
  CDiskBox* third = son->Matches().front();
  ASSERT_EQ(third->Result, 0);
  ASSERT_TRUE(third->players[0] && third->players[1]);
  const int winnerId = third->players[0]->id, loserId = third->players[1]->id;
  const player* winner = third->players[0];
  const player* loser = third->players[1];
  const std::string bracket = Stored(), rounds = Rounds();
  const std::string named =
      pf::Format("删除[%s]将改变第3轮已录入的成绩,改变后不能恢复:\n第%d台 %d号 %s: 胜\n第%d台 %d号 %s: 负\n\n确定要删除[%s]",
                 son->objname.c_str(), third->on, winner->number, winner->name.c_str(), third->on, loser->number,
                 loser->name.c_str(), son->objname.c_str());
  auto asked = [&] {
    const auto shown = pf::test::Ui()->Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, named);
    EXPECT_EQ(shown.back().type & 0xF, static_cast<unsigned>(MB_YESNO));
    EXPECT_TRUE(shown.back().type & MB_DEFBUTTON2);
  };
  doc.m_pSeleBox = son;
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  EXPECT_EQ(doc.DeleElimBox(), 0);
  asked();
  EXPECT_EQ(Stored(), bracket);
  EXPECT_EQ(Rounds(), rounds);

  // A file that refuses the change keeps all of it, and the bracket is read
  // again as the file holds it.
  MakeReadOnly();
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_EQ(doc.DeleElimBox(), 0);
  ASSERT_TRUE(db.ExecuteSql("PRAGMA query_only=0"));
  winner = loser = nullptr;  // the entrants were read again
  EXPECT_EQ(Stored(), bracket);
  EXPECT_EQ(Rounds(), rounds);
  son = nullptr;
  for (CPageBox* p : doc.m_PageList)
    for (CBox* b : p->BoxChildren())
      if (auto* s = dynamic_cast<CEliminateBox*>(b); s && s->isDele) son = s;
  ASSERT_NE(son, nullptr);
  ASSERT_EQ(son->Matches().front()->Result, 0);

  doc.m_pSeleBox = son;
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_EQ(doc.DeleElimBox(), 1);
  asked();
  EXPECT_EQ(StoredJson()["data"].size(), 1u);
  const std::string cleared = pf::Format(
      "SELECT count(*) FROM Rival WHERE Bout=3 AND result=0 AND Seat<=0 AND playid IN (%d,%d)", winnerId, loserId);
  EXPECT_EQ(Count(cleared), 2);
  // Both keep the place their semi-final gives, in memory as in the file.
  for (int id : {winnerId, loserId}) {
    const player* p = doc.FindPlayer(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Count("SELECT compositor FROM achievement WHERE id=" + std::to_string(id)), p->compositor);
    EXPECT_EQ(p->compositor, 3);
  }
}

TEST_F(BracketDocTest, DamagedSizesAndRefusedWritesChangeNothing) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  Json::Value v = StoredJson();
  // A damaged bracket size leaves that section without rounds.
  for (Json::Value& d : v["data"])
    if (d.isObject()) d["playSum"] = 1 << 20;
  Json::StreamWriterBuilder wb;
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), Json::writeString(wb, v)));
  CEliminateEditDoc damaged;
  damaged.m_pDataSever = &m;
  damaged.LoadData();
  EXPECT_TRUE(damaged.m_RoundsList.empty());

  // A save the file refuses is reported and returns 0; the round counters
  // stay as they were in memory when their update is refused.
  CEliminateEditDoc fresh;
  fresh.m_pDataSever = &m;
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), ""));
  fresh.LoadData();
  const int bout = Group()->Bout, done = Group()->doneBout;
  MakeReadOnly();
  pf::test::Ui()->Clear();
  EXPECT_EQ(fresh.OnSaveDat(0), 0);
  EXPECT_FALSE(pf::test::Ui()->LastText().empty());
  Group()->Bout = 0;
  fresh.AutoInpuBout(true);
  EXPECT_EQ(Group()->Bout, 0);
  Group()->Bout = static_cast<decltype(Group()->Bout)>(bout);
  EXPECT_EQ(Group()->doneBout, done);
}

// A stored bracket nested past the reader's limit, or with members of the
// wrong type where objects or numbers belong, is read without an exception:
// too deep is refused with the warning and the text is kept as it was.
TEST_F(BracketDocTest, HostileStoredTextNeverThrows) {
  Make(8, 3, Pairs(8));
  doc.LoadData();
  const unsigned gid = static_cast<unsigned>(m.pSysParameter->Group);
  const std::string deep = "{\"face\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  const std::vector<std::string> texts = {
      deep,
      R"({"PAGE_VALE":{"pageSiz":[1,2],"PapeMargin":"x","dmPaperSize":1e300},"face":[{"CLASS":"CPageBox","Rect":[1],
          "SonBox":[{"CLASS":"CEliminateBox","lf":7,"Color":[3],"RoundStyle":"s","playStyle":[],"Line":5,
                     "iWidth":-1,"Rect":{"left":1e300,"top":"a"}},{"CLASS":"CDiskBox","SonBox":{"a":1}}]}],
          "data":[1,"x",{"IdeCode":[1],"playSum":"8"},{"IdeCode":"none","playSum":18446744073709551615}],
          "ResultVal":[[{"play":[1e300,"2"],"Prom":99999999999}],"round"]})",
      R"(["not","an","object"])",
  };
  for (const std::string& text : texts) {
    ASSERT_TRUE(m.SaveGroupOtherDat(gid, text));
    pf::test::Ui()->Clear();
    CEliminateEditDoc other;
    other.m_pDataSever = &m;
    EXPECT_NO_THROW(other.LoadData()) << text.substr(0, 60);
    EXPECT_EQ(Stored(), text) << "an unreadable bracket is kept as it was";
  }
  ASSERT_TRUE(m.SaveGroupOtherDat(gid, deep));
  pf::test::Ui()->Clear();
  CEliminateEditDoc refused;
  refused.m_pDataSever = &m;
  refused.LoadData();
  EXPECT_NE(pf::test::Ui()->LastText().find("无法读取"), std::string::npos);
}

// The rounds a new bracket will play, known before the match is created (the
// schedule lists them): the same as the bracket made from the round-1 draw.
TEST_F(BracketDocTest, PlannedRoundsAreTheRoundsOfTheBracketMade) {
  struct Case {
    int entrants, bpType;
  } cases[] = {{5, 3}, {12, 3}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {24, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entrants) + " entrants, system " + std::to_string(c.bpType));
    Make(c.entrants, c.bpType, Pairs(c.entrants));
    CEliminateEditDoc d;
    d.m_pDataSever = &m;
    d.LoadData();
    ASSERT_FALSE(d.m_RoundsList.empty());
    EXPECT_EQ(CEliminateEditDoc::PlannedRounds(c.bpType, Group()->Match.eventType, static_cast<unsigned>(c.entrants)),
              static_cast<int>(d.m_RoundsList.size()));
  }
  // A double knockout of twelve plays well beyond the four winners' rounds.
  EXPECT_GT(CEliminateEditDoc::PlannedRounds(4, 0, 12), 4);
  EXPECT_EQ(CEliminateEditDoc::PlannedRounds(3, 0, 12), 4);
}

// A team knockout of four teams of two boards: round 1 stored with every
// member's board, the final played. Round 1 entered again, the dialog storing
// table 1's boards and team results turned round; No to the question whether
// the final goes back to unplayed: the teams' and the members' round
// records are, in memory and in the file, what they were before the dialog.
TEST_F(BracketDocTest, NoAfterATeamRoundEnteredAgainPutsBackTheTeamsAndTheirMembersBoards) {
  me::fixture::GroupSpec g;
  g.BpType = 3;
  g.ToopType = 1;
  g.doneBout = 0;
  g.Bout = 2;
  entrants.teams = 4;
  entrants.teamRecords = true;
  // Player i plays for team i % 4 + 1 on board i / 4 + 1; teams 1-2 meet at
  // table 1, 3-4 at table 2.
  std::vector<board_test::Seating> boards;
  for (int i = 0; i < 8; ++i) boards.push_back({i, i / 4 + 1, (i % 4) % 2, 0});
  Build(g, 8, boards, [](CDateBise& d, const std::vector<int>& players) {
    DbRecordset rs;
    if (players.empty() || !d.ExctSql("SELECT id FROM achievement WHERE iType=1 ORDER BY number", {}, rs)) return false;
    std::vector<int> teams;
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) teams.push_back(rs.Value(0).AsInt(0));
    rs.Close();
    for (size_t t = 0; t < teams.size(); ++t)
      if (!d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                        "[warning],[score],[move],[compositor]) VALUES (?,1,?,0,0,0,?,0,0,0,0,0)",
                        {teams[t], int(t / 2 + 1), int(t % 2)}))
        return false;
    return teams.size() == 4;
  });
  m.SetDateBise(&db);
  ASSERT_NE(Group(), nullptr);
  ASSERT_EQ(m.TroopSum, 4);
  doc.m_pDataSever = &m;
  doc.LoadData();
  ASSERT_FALSE(doc.m_RoundsList.empty());
  // The results dialog as the program's stores a round: each match's boards
  // (the member records) at once, the teams' results for the bracket.
  auto dialog = [&](int turnedTable) {
    doc.resultsDialog = [&, turnedTable](CEliminateEditDoc& d, int round) {
      for (const RoundsDat& r : d.m_RoundsList) {
        if (r.round != round - 1) continue;
        for (CDiskBox* x : d.RoundMatches(r)) {
          if (x->bHidden || !x->players[0] || !x->players[1]) continue;
          const int winner = x->on == turnedTable ? 1 : 0;
          for (int s = 0; s < 2; ++s) {
            x->GetRival(x->players[s])->result = s == winner ? 1 : 2;
            for (diskplaer* member = x->players[s]->MemberHead; member; member = member->next)
              if (Rival* b = member->pPlayer ? member->pPlayer->FindRival(round) : nullptr) {
                b->result = s == winner ? 1 : 2;
                b->score = s == winner ? 1.0f : 0.0f;
                EXPECT_TRUE(m.SaveRival(member->pPlayer, b));
              }
          }
        }
      }
      return true;
    };
  };
  dialog(0);
  doc.Resultsinput(0);
  doc.Resultsinput(0);
  ASSERT_EQ(doc.AutoInpuBout(false), 0);

  // Every round record of the teams and their members, in memory and in the file.
  using Rows = std::map<std::pair<int, int>, std::pair<int, double>>;
  auto memory = [&] {
    Rows out;
    for (player* t = m.TroopHead; t; t = t->next)
      for (const player* p : {static_cast<const player*>(t)}) {
        for (const Rival* r = p->RivalHead; r; r = r->next) out[{p->id, r->Bout}] = {r->result, r->score};
        for (diskplaer* member = t->MemberHead; member; member = member->next)
          for (const Rival* r = member->pPlayer->RivalHead; r; r = r->next)
            out[{member->pPlayer->id, r->Bout}] = {r->result, r->score};
      }
    return out;
  };
  auto file = [&] {
    Rows out;
    DbRecordset rs;
    if (db.ExctSql("SELECT [playid],[Bout],[result],[score] FROM Rival", {}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
        out[{rs.Value(0).AsInt(0), rs.Value(1).AsInt(0)}] = {rs.Value(2).AsInt(0), rs.Value(3).AsDouble(0)};
    return out;
  };
  const Rows inMemory = memory(), inFile = file();
  ASSERT_EQ(inMemory, inFile);
  int boardsWon = 0;
  for (const auto& [key, v] : inFile) boardsWon += key.second == 1 && v.first == 1;
  ASSERT_EQ(boardsWon, 2 + 4);  // two teams and their four members
  const std::string bracket = Stored();
  CDiskBox* first = doc.RoundMatches(doc.m_RoundsList[0]).front();
  ASSERT_FALSE(first->LaterPlayed(1).empty());

  dialog(first->on);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  doc.Resultsinput(1);
  EXPECT_NE(pf::test::Ui()->LastText().find(pf::Format(pf::LoadStr(71851).c_str(), 1, first->on, "第2轮第1台")),
            std::string::npos)
      << pf::test::Ui()->LastText();
  EXPECT_EQ(first->Result, 0);
  EXPECT_EQ(Stored(), bracket);
  EXPECT_EQ(memory(), inMemory);
  EXPECT_EQ(file(), inFile);
}

// A knockout that has played two rounds: a bracket text gone missing (as an
// older import left it) is never taken for a new bracket, which would seat
// round 1 again over its results; a group imported from the file arrives
// with its bracket and shows as it stood.
TEST_F(BracketDocTest, AStartedKnockoutKeepsItsResultsWithoutItsBracketAndArrivesWithItWhenImported) {
  Make(16, 3, Pairs(16));
  doc.LoadData();
  PlayRound(0);
  PlayRound(1);
  ASSERT_EQ(doc.AutoInpuBout(false), 3);
  ASSERT_EQ(Group()->doneBout, 2);
  // Opened again, as on the next match day: those knocked out sit out round 3.
  m.SetDateBise(nullptr);
  db.CloseMDB(true);
  ASSERT_TRUE(db.OpenMDB(path, false));
  pf::test::Ui()->Clear();
  ASSERT_TRUE(m.SetDateBise(&db));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  const std::string rounds =
      "SELECT group_concat(playid||'/'||Bout||'/'||Seat||'/'||[order]||'/'||result, ' ') FROM (SELECT * FROM Rival "
      "ORDER BY playid, Bout)";
  DbValue played;
  ASSERT_TRUE(db.QueryValue(rounds, {}, played));

  // Imported into another competition and shown there.
  {
    CDateBise target;
    me::fixture::Spec spec;
    spec.groupList = {me::fixture::GroupSpec{}};
    ASSERT_TRUE(me::fixture::BuildCompetition(target, pf::test::MakeTempDir("koimport") + "/t.kvex", spec));
    CMainDataSever tm;
    tm.initdat();
    ASSERT_TRUE(tm.SetDateBise(&target));
    CGroupCopy copy(db, target);
    fGroup* g = copy.CopyGroup(Group()->id);
    ASSERT_NE(g, nullptr);
    g->prev = tm.GroupTail;
    tm.GroupTail->next = g;
    tm.GroupTail = g;
    pf::test::Ui()->Clear();
    ASSERT_TRUE(tm.SwitchToGroup(g)) << pf::test::Ui()->LastText();
    DbValue changes;
    ASSERT_TRUE(target.QueryValue("SELECT total_changes()", {}, changes));
    CEliminateEditDoc shown;
    shown.m_pDataSever = &tm;
    shown.LoadData();
    EXPECT_FALSE(shown.Unreadable());
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    EXPECT_EQ(shown.AutoInpuBout(false), 3);
    EXPECT_EQ(g->doneBout, 2);
    for (const CDiskBox* x : shown.RoundMatches(shown.m_RoundsList.front())) EXPECT_EQ(x->Result, 0);
    DbValue after;
    ASSERT_TRUE(target.QueryValue("SELECT total_changes()", {}, after));
    EXPECT_EQ(after.AsInt(), changes.AsInt()) << "showing the imported bracket wrote";
    tm.SetDateBise(nullptr);
  }

  // The text gone: shown, nothing is written and the organiser is told.
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), ""));
  m.SetDateBise(nullptr);
  db.CloseMDB(true);
  const std::string before = [&] {
    std::string b;
    pf::ReadWholeFile(path, b);
    return b;
  }();
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_TRUE(m.SetDateBise(&db));
  pf::test::Ui()->Clear();
  CEliminateEditDoc missing;
  missing.m_pDataSever = &m;
  missing.LoadData();
  EXPECT_TRUE(missing.Unreadable());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(61140).c_str(), Group()->name.c_str()));
  EXPECT_EQ(missing.OnSaveDat(0), 0);
  DbValue still;
  ASSERT_TRUE(db.QueryValue(rounds, {}, still));
  EXPECT_EQ(still.AsString(), played.AsString());
  EXPECT_EQ(Group()->doneBout, 2);
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_FALSE(missing.RebuildFromRounds());
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(61141).c_str(), Group()->name.c_str()));
  m.SetDateBise(nullptr);
  db.CloseMDB(true);
  {
    std::string after;
    pf::ReadWholeFile(path, after);
    EXPECT_TRUE(after == before) << "the file changed";
  }

  // Rebuilt from the stored rounds when the organiser agrees.
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_TRUE(m.SetDateBise(&db));
  CEliminateEditDoc rebuilt;
  rebuilt.m_pDataSever = &m;
  rebuilt.LoadData();
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_TRUE(rebuilt.RebuildFromRounds());
  EXPECT_FALSE(rebuilt.Unreadable());
  EXPECT_EQ(rebuilt.AutoInpuBout(false), 3);
  ASSERT_TRUE(db.QueryValue(rounds, {}, still));
  EXPECT_EQ(still.AsString(), played.AsString());
  EXPECT_FALSE(Stored().empty());
  EXPECT_FALSE(pf::FileExists(db.FilePath + ".bracket-" + std::to_string(Group()->id) + ".txt"));
}

// A knockout with byes, played round by round and opened again after each:
// those who went on hold the next round, so no round counts as lost and the
// open asks nothing.
TEST_F(BracketDocTest, AKnockoutWithByesOpensAfterEachRoundWithoutAQuestion) {
  for (int n : {5, 6, 7, 12}) {
    SCOPED_TRACE(n);
    Make(n, 3, Pairs(n));
    doc.LoadData();
    // Round 2 of five, six or twelve holds a match whose second seat a bye
    // leaves empty, which the scripted results do not decide.
    for (int round = 0; round < (n == 7 ? 2 : 1); ++round) {
      PlayRound(0);
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
      ASSERT_TRUE(db.OpenMDB(path, false));
      pf::test::Ui()->Clear();
      ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
      ASSERT_NE(Group(), nullptr);
      EXPECT_EQ(Group()->doneBout, round + 1);
      doc.m_pDataSever = &m;
      doc.LoadData();
      EXPECT_FALSE(doc.Unreadable());
      EXPECT_EQ(doc.AutoInpuBout(false), round + 2);
    }
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
  }
}

// A double knockout as a draw seats it (byes in fields of five, six, seven
// and twelve, none in sixteen), played round by round with the first or the
// second seat winning: opened again and switched to after every round, ended
// and resumed, it is never asked about as a round lost, and nothing is
// written by the reading.
TEST_F(BracketDocTest, ADoubleKnockoutIsNeverTakenForOneThatLostItsRound) {
  for (int n : {5, 6, 7, 12, 16})
    for (int slot : {0, 1}) {
      SCOPED_TRACE(pf::Format("%d entrants, seat %d wins", n, slot + 1));
      Make(n, 4, Drawn(n));
      me::fixture::GroupSpec other;
      other.name = "乙组";
      other.doneBout = -1;
      ASSERT_GT(me::fixture::InsertGroup(db, other, 1), 0);
      const int knockout = Group()->id;
      doc.LoadData();
      // Read as the organiser reads it on the next match day, and by a
      // switch from another group.
      auto readAgain = [&](const char* when) {
        SCOPED_TRACE(when);
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
        ASSERT_TRUE(db.OpenMDB(path, false));
        pf::test::Ui()->Clear();
        ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
        ASSERT_NE(Group(), nullptr);
        ASSERT_EQ(Group()->id, knockout);
        fGroup* second = m.GroupHead->id == knockout ? m.GroupHead->next : m.GroupHead;
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(m.SwitchToGroup(second)) << pf::test::Ui()->LastText();
        const std::string rounds = Rounds();
        fGroup* back = m.GroupHead->id == knockout ? m.GroupHead : m.GroupHead->next;
        ASSERT_TRUE(m.SwitchToGroup(back)) << pf::test::Ui()->LastText();
        EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
        EXPECT_EQ(Rounds(), rounds) << "the switch wrote round records";
        doc.m_pDataSever = &m;
        doc.LoadData();
        EXPECT_FALSE(doc.Unreadable());
      };
      int played = 0;
      for (; played < 12 && doc.AutoInpuBout(false) != 0; ++played) {
        PlayRound(slot);
        readAgain(pf::Format("after round %d", played + 1).c_str());
      }
      ASSERT_EQ(doc.AutoInpuBout(false), 0) << "the event did not come to its end";
      EXPECT_GE(played, 5);
      doc.OnEndOff();
      ASSERT_EQ(doc.m_bEndOff, 1);
      readAgain("ended");
      doc.OnEndOff();
      ASSERT_EQ(doc.m_bEndOff, 0);
      readAgain("resumed");
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
    }
}

// A double knockout whose current round lost the records of some of those
// its bracket seats in it (the losers' side, the winners' side, one table),
// with byes and without: asked about at the open and at the switch as in
// every system, counting those seated without their round. "No" leaves the
// file byte for byte as it was and the group unread; "yes" gives each of
// them the round sat out.
TEST_F(BracketDocTest, ADoubleKnockoutThatLostPartOfItsRoundIsAskedAbout) {
  struct Field {
    int entrants;
    int played;  // rounds played before the loss
  };
  const Field fields[] = {{16, 2}, {12, 2}, {7, 1}};
  enum class Side { Losers, Winners, OneTable };
  enum class Way { Open, Switch };
  int n = 0;
  for (const Field& f : fields)
    for (Side side : {Side::Losers, Side::Winners, Side::OneTable})
      for (Way way : {Way::Open, Way::Switch})
        for (int answer : {IDNO, IDYES}) {
          const char* sideName = side == Side::Losers ? "losers' side" : side == Side::Winners ? "winners' side" : "one table";
          SCOPED_TRACE(pf::Format("%d entrants, %s, %s, %s", f.entrants, sideName, way == Way::Open ? "open" : "switch",
                                  answer == IDYES ? "yes" : "no"));
          ++n;
          Make(f.entrants, 4, Drawn(f.entrants));
          const int knockout = Group()->id;
          const std::string name = Group()->name;
          me::fixture::GroupSpec otherSpec;
          otherSpec.name = "乙组";
          otherSpec.doneBout = -1;
          const int other = me::fixture::InsertGroup(db, otherSpec, 1);
          ASSERT_GT(other, 0);
          doc.LoadData();
          for (int r = 0; r < f.played; ++r) PlayRound(r % 2);
          const int round = f.played + 1;
          ASSERT_EQ(doc.AutoInpuBout(false), round);
          // Those the bracket seats in the round, by side.
          std::vector<int> lost;
          for (const RoundsDat& r : doc.m_RoundsList) {
            if (r.round != round - 1) continue;
            for (const CDiskBox* x : doc.RoundMatches(r)) {
              const bool losers = dynamic_cast<const CDefeatBox*>(x->pParent) != nullptr;
              if (side == Side::Losers && !losers) continue;
              if (side == Side::Winners && losers) continue;
              if (side == Side::OneTable && (x->bHidden || !x->players[0] || !x->players[1] || !lost.empty())) continue;
              for (const player* p : x->players)
                if (p) lost.push_back(p->id);
            }
          }
          ASSERT_FALSE(lost.empty());
          // Read once as the program leaves it (the round sat out stored for
          // those out), then lost while the file is closed, or while another
          // group is shown.
          m.SetDateBise(nullptr);
          db.CloseMDB(true);
          ASSERT_TRUE(db.OpenMDB(path, false));
          if (way == Way::Switch) { ASSERT_TRUE(db.ExecuteSql("UPDATE SysParameter SET [Group]=?", {other})); }
          pf::test::Ui()->Clear();
          ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
          ASSERT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
          std::string ids;
          for (int id : lost) ids += (ids.empty() ? "" : ",") + std::to_string(id);
          ASSERT_TRUE(db.ExecuteSql(pf::Format("DELETE FROM Rival WHERE Bout=%d AND playid IN (%s)", round, ids.c_str())));
          if (way == Way::Open) {
            m.SetDateBise(nullptr);
            db.CloseMDB(true);
            ASSERT_TRUE(db.OpenMDB(path, false));
          }
          std::string damaged;
          ASSERT_TRUE(pf::ReadWholeFile(path, damaged));
          const std::string rounds = Rounds();
          pf::test::Ui()->Clear();
          pf::test::Ui()->SetNextAnswer(answer);
          fGroup* target = nullptr;
          for (fGroup* g = m.GroupHead; g; g = g->next)
            if (g->id == knockout) target = g;
          const bool done = way == Way::Open ? m.SetDateBise(&db) : m.SwitchToGroup(target);
          ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
          EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(way == Way::Open ? 70465 : 70466).c_str(),
                                                           name.c_str(), round, static_cast<int>(lost.size())));
          EXPECT_EQ(done, answer == IDYES);
          if (done) {
            EXPECT_EQ(m.CurGroupID, knockout);
            EXPECT_EQ(Count(pf::Format("SELECT count(*) FROM Rival WHERE Bout=%d AND Seat=0 AND result=5 AND playid IN (%s)",
                                       round, ids.c_str())),
                      static_cast<int>(lost.size()));
          } else {
            EXPECT_EQ(Rounds(), rounds);
            if (way == Way::Open) {
              EXPECT_EQ(m.GroupHead, nullptr);
            } else {
              EXPECT_EQ(m.CurGroupID, other);
            }
          }
          m.SetDateBise(nullptr);
          db.CloseMDB(true);
          if (!done) {
            std::string after;
            ASSERT_TRUE(pf::ReadWholeFile(path, after));
            EXPECT_TRUE(after == damaged) << "the file changed";
          }
        }
  EXPECT_EQ(n, 36);
}

namespace {

// A knockout as a document reading the file afresh shows it: every match by
// round, place in its round and slot, with its table, its entrant's id and
// the match's result.
using Shown = std::map<std::tuple<int, int, int>, std::tuple<int, int, int>>;

class BracketRebuildTest : public BracketDocTest {
 protected:
  Shown Fresh() {
    CEliminateEditDoc again;
    again.m_pDataSever = &m;
    again.LoadData();
    Shown s;
    for (const RoundsDat& r : again.m_RoundsList) {
      int at = 0;
      for (CDiskBox* d : again.RoundMatches(r)) {
        for (int slot = 0; slot < 2; ++slot)
          s[{r.round + 1, at, slot}] = {d->on, d->players[slot] ? d->players[slot]->id : 0, d->Result};
        ++at;
      }
    }
    return s;
  }
  // The group's round counters as stored.
  std::string Counters() {
    DbValue v;
    db.QueryValue("SELECT Bout||'/'||doneBout||'/'||BoutExit FROM [Group] WHERE id=?", {Group()->id}, v);
    return v.AsString();
  }
  // Every entrant's stored place ("number:place"), in the order of their
  // records.
  std::string Places() {
    DbValue v;
    db.QueryValue("SELECT group_concat(number||':'||compositor, ' ') FROM (SELECT * FROM achievement ORDER BY id)",
                  {}, v);
    return v.AsString();
  }
  // Every open match of the round the event has reached decided through the
  // results dialog: the winner's side changes from table to table and from
  // round to round, so both sides of a bracket see winners from both slots.
  void PlayMixedRound() {
    doc.resultsDialog = [](CEliminateEditDoc& d, int round) {
      for (const RoundsDat& r : d.m_RoundsList) {
        if (r.round != round - 1) continue;
        for (CDiskBox* x : d.RoundMatches(r)) {
          if (x->bHidden || !x->players[0] || !x->players[1]) continue;
          const int slot = (x->on + round) % 2;
          x->GetRival(x->players[slot])->result = 1;
          x->GetRival(x->players[1 - slot])->result = 2;
        }
      }
      return true;
    };
    doc.Resultsinput(0);
  }
  // The bracket text dropped and the bracket rebuilt from the stored rounds
  // through a document of its own, as the pane offers it.
  bool Rebuild() {
    if (!m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), "")) return false;
    CEliminateEditDoc missing;
    missing.m_pDataSever = &m;
    missing.LoadData();
    if (!missing.Unreadable()) return false;
    pf::test::Ui()->SetNextAnswer(IDOK);
    return missing.RebuildFromRounds();
  }
};

}  // namespace

// Double knockouts of every shape of field (byes on the winners' side,
// byes that reach the losers' side, full brackets), and single knockouts
// with byes, after every round: the bracket rebuilt from the stored rounds
// is the one the program kept, with the same round records, counters and
// places.
TEST_F(BracketRebuildTest, AKnockoutRebuiltAfterEveryRoundIsTheBracketItWas) {
  const struct {
    int system, entrants;
  } cases[] = {{4, 5}, {4, 6}, {4, 7}, {4, 12}, {4, 16}, {3, 5}, {3, 12}};
  for (const auto& c : cases) {
    const int n = c.entrants;
    SCOPED_TRACE(pf::Format("%s of %d", c.system == 4 ? "double knockout" : "single knockout", n));
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    Make(n, c.system, Drawn(n));
    doc.LoadData();
    int rounds = 0;
    for (int guard = 0; guard < 30 && doc.AutoInpuBout(false) != 0; ++guard) {
      PlayMixedRound();
      ++rounds;
      SCOPED_TRACE(pf::Format("after round %d", rounds));
      const std::string text = Stored();
      const Shown shown = Fresh();
      const std::string rows = Rounds(), counters = Counters();
      const std::string places = Places();
      pf::test::Ui()->Clear();
      ASSERT_TRUE(Rebuild()) << pf::test::Ui()->LastText();
      EXPECT_EQ(Fresh(), shown);
      EXPECT_EQ(Rounds(), rows);
      EXPECT_EQ(Counters(), counters);
      EXPECT_EQ(Places(), places);
      // Play goes on from the bracket the program kept.
      ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), text));
      doc.LoadData();
      ASSERT_FALSE(doc.Unreadable());
    }
    EXPECT_GE(rounds, 3);
  }
}

// Stored rounds that no bracket holds (both players of a match stored as its
// winner): the rebuild is refused naming the match, and the file keeps every
// byte, its missing bracket still offered for rebuilding.
TEST_F(BracketRebuildTest, ARebuildThatCannotPlaceAStoredResultIsRefusedAndWritesNothing) {
  const struct {
    const char* name;
    int bpType, entrants;
  } cases[] = {{"double knockout of 12", 4, 12}, {"single knockout of 8", 3, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    Make(c.entrants, c.bpType, Drawn(c.entrants));
    doc.LoadData();
    PlayMixedRound();
    PlayMixedRound();
    // Round 2 table 1: its loser stored as a winner too.
    DbValue loser;
    ASSERT_TRUE(db.QueryValue("SELECT playid FROM Rival WHERE Bout=2 AND Seat=1 AND result=2", {}, loser));
    ASSERT_TRUE(db.ExecuteSql("UPDATE Rival SET result=1 WHERE Bout=2 AND playid=?", {loser}));
    ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), ""));
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    std::string before;
    ASSERT_TRUE(pf::ReadWholeFile(path, before));

    ASSERT_TRUE(db.OpenMDB(path, false));
    ASSERT_TRUE(m.SetDateBise(&db));
    CEliminateEditDoc missing;
    missing.m_pDataSever = &m;
    missing.LoadData();
    ASSERT_TRUE(missing.Unreadable());
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDOK);
    EXPECT_FALSE(missing.RebuildFromRounds());
    EXPECT_TRUE(missing.Unreadable());
    // One of the two stored winners the bracket cannot hold is named.
    std::vector<std::string> named;
    for (player* p = m.PlayerHead; p; p = p->next)
      if (const Rival* r = p->FindRival(2); r && r->Seat == 1 && r->result == 1) named.push_back(p->name);
    ASSERT_EQ(named.size(), 2u);
    const std::string text = pf::test::Ui()->LastText();
    EXPECT_TRUE(text == pf::Format(pf::LoadStr(61118).c_str(), Group()->name.c_str(), 2, 1, named[0].c_str()) ||
                text == pf::Format(pf::LoadStr(61118).c_str(), Group()->name.c_str(), 2, 1, named[1].c_str()))
        << text;
    EXPECT_EQ(missing.OnSaveDat(0), 0);
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    std::string after;
    ASSERT_TRUE(pf::ReadWholeFile(path, after));
    EXPECT_TRUE(after == before) << "the file changed";
    ASSERT_TRUE(db.OpenMDB(path, false));
    ASSERT_TRUE(m.SetDateBise(&db));
    doc.m_pDataSever = &m;
  }
}

// A single knockout of 16 after round 3, opened as on the next match day
// while another program reads the file: the open derives the round records
// of those already out in memory and writes nothing, so it is not refused
// and the file keeps every byte.
TEST_F(BracketRebuildTest, AKnockoutsOpenWritesNothingBesideAReader) {
  Make(16, 3, Pairs(16));
  doc.LoadData();
  for (int round = 0; round < 3; ++round) PlayMixedRound();
  ASSERT_EQ(Group()->doneBout, 3);
  m.SetDateBise(nullptr);
  db.CloseMDB(true);
  std::string before;
  ASSERT_TRUE(pf::ReadWholeFile(path, before));
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Rival;", nullptr, nullptr, nullptr), SQLITE_OK);
  pf::test::Ui()->Clear();
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(Count("SELECT total_changes()"), 0);
  // Those out hold the round in memory, sitting it out.
  int out = 0;
  for (player* p = m.PlayerHead; p; p = p->next)
    if (p->CurRival && p->CurRival->Bout == 4 && p->CurRival->result == RESULT_OUT) ++out;
  EXPECT_EQ(out, 14);
  CEliminateEditDoc shown;
  shown.m_pDataSever = &m;
  shown.LoadData();
  EXPECT_FALSE(shown.Unreadable());
  EXPECT_EQ(shown.AutoInpuBout(false), 4);
  EXPECT_EQ(Count("SELECT total_changes()"), 0);
  m.SetDateBise(nullptr);
  db.CloseMDB(true);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  std::string after;
  ASSERT_TRUE(pf::ReadWholeFile(path, after));
  EXPECT_TRUE(after == before) << "the open wrote";
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_TRUE(m.SetDateBise(&db));
}
