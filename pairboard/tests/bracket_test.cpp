/*
 * Checks the bracket model without any widgets: the tree of boxes, its JSON form, the building of
 * sections, and results travelling through them. A winners' section is built first, a losers'
 * section from it, and the deciding area from both; each match knows where its players come from
 * and where its winner and loser go. SetPlayer and SetResult push entrants along these links, and
 * their last argument set to true keeps them from writing. Most tests run without a data manager,
 * while BracketFileTest ties a section to a competition file through a BracketDataSlot and reads
 * the stored records back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "board_test_util.h"
#include "pairboard/Bracket.h"
#include "platform/profile.h"

namespace {

// A section built from `n` entrants (no data manager).
std::unique_ptr<CEliminateBox> Winners(int n, int seal = 1, BracketDataSlot* slot = nullptr) {
  auto s = std::make_unique<CEliminateBox>("对阵图", slot, 0, seal);
  // Here the entrants are given as a number. Further down a son section passes 0 instead and takes
  // its entrants from a round of the section in the fifth argument, counted from 0 in the sixth.
  s->CreateElimRounds(static_cast<unsigned>(n), 0, 0, 1, nullptr, 0, false);
  return s;
}

// Matches per round, first round first.
std::vector<int> Counts(const CElminBox& s) {
  std::vector<int> v;
  for (RoundsMis* r : s.RoundsList) v.push_back(r->count);
  return v;
}

// For each round the best place its losers can take. With 16 entrants the eight beaten in the
// first round share places 9 to 16, so the list begins with 9.
std::vector<int> Places(const CElminBox& s) {
  std::vector<int> v;
  for (RoundsMis* r : s.RoundsList) v.push_back(r->place);
  return v;
}

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

}  // namespace

TEST(BracketBoxes, HitTestLinksAndTexts) {
  CPageBox page;
  page.Rect = {0, 0, 500, 500};
  auto* hidden = new CBox("hidden");
  hidden->Rect = {10, 10, 110, 110};
  hidden->bHidden = 1;
  hidden->flags = 0x01;
  auto* inner = new CBox("inner");
  // Relative to its parent: inside the box at (10, 10) this covers 20 to 60 on the page. So (25,
  // 25) hits the inner box and (100, 100) only the outer one.
  inner->Rect = {10, 10, 50, 50};
  inner->flags = 0x01;
  hidden->AddChild(inner);
  page.AddChild(hidden);
  EXPECT_EQ(page.HitTest(25, 25, 0, 0, false), inner);  // hidden boxes are still hit
  EXPECT_EQ(page.HitTest(100, 100, 0, 0, false), hidden);
  auto* a = new CBox("a");
  a->Rect = {200, 200, 300, 300};
  a->flags = 0x01;
  auto* b = new CBox("b");
  b->Rect = {250, 250, 350, 350};
  b->flags = 0x01;
  page.AddChild(a);
  page.AddChild(b);
  EXPECT_EQ(page.HitTest(260, 260, 0, 0, false), b);  // the last added is on top
  EXPECT_EQ(page.HitTest(400, 450, 0, 0, true), &page);  // page mode
  EXPECT_FALSE(page.AddChild(nullptr));

  CDiskBox d("disk", "AA", "", "", 0, 1), t("disk", "AB", "", "", 0, 1);
  // In these calls 5 fills the winner's link and 1 the loser's.
  EXPECT_EQ(d.SetLink(&t, 5), 0);
  EXPECT_EQ(d.pWinTo, &t);
  EXPECT_EQ(d.SetLink(&t, 1), 1);
  EXPECT_EQ(d.pLoseTo, &t);
  // The three children are the match's own texts, present from construction.
  EXPECT_EQ(d.BoxChildren().size(), 3u);
  EXPECT_EQ(MatchLetter(0), "A");
  EXPECT_EQ(MatchLetter(25), "Z");
  // After Z the letters start again with a number behind them: 26 is 0 past the first 26 letters,
  // hence A1.
  EXPECT_EQ(MatchLetter(26), "A1");
  EXPECT_EQ(MatchLetter(27), "B1");
}

TEST(BracketJson, BoxesRoundTrip) {
  // Colours: black fill written without the key, white as H/L.
  CBox black;
  black.BkColor = 0;
  black.Color = 0x0000FF;
  Json::Value v = black.ToJson();
  EXPECT_FALSE(v.isMember("BkColor"));
  // A colour is split into its high and low 16 bits: 0x0000FF is 0 and 255, and white, 0xFFFFFF,
  // is 255 and 65535. A missing key reads back as 0, so black survives without one.
  EXPECT_EQ(v["Color"]["H"].asUInt(), 0u);
  EXPECT_EQ(v["Color"]["L"].asUInt(), 255u);
  EXPECT_EQ(CBox(v).BkColor, 0u);
  CBox white;
  v = white.ToJson();
  EXPECT_EQ(v["BkColor"]["H"].asUInt(), 255u);
  EXPECT_EQ(v["BkColor"]["L"].asUInt(), 65535u);
  EXPECT_EQ(CBox(v).BkColor, 0xFFFFFFu);

  // A winners' section keeps no children; a match box keeps its three texts.
  auto w = Winners(8);
  v = w->ToJson();
  EXPECT_FALSE(v.isMember("SonBox"));
  CDiskBox* d = w->Matches().front();
  Json::Value dj = d->ToJson();
  ASSERT_EQ(dj["SonBox"].size(), 3u);
  // Built from JSON alone. The texts must come back as the same three children, not as three more
  // beside the default ones, and a match without a winner reads as -1.
  CDiskBox back(dj);
  EXPECT_EQ(back.BoxChildren().size(), 3u);
  EXPECT_EQ(back.Thtx->szString, d->Thtx->szString);
  EXPECT_EQ(back.Result, -1);

  // At page level a text box is dropped; a section without playStyle reads width 1.
  Json::Value page = Parse(R"({"CLASS":"CPageBox","dmOrientation":2,"SonBox":[
      {"CLASS":"CBox_Txt","szString":"x"},{"CLASS":"CEliminateBox","IdeCode":"G","Style":1,"Seal":1},
      {"CLASS":"cFont"},{"CLASS":"CBox","objname":"plain"}]})");
  CPageBox p(page);
  EXPECT_EQ(p.dmOrientation, 2);
  // Of the four entries two remain: the section and the plain box. The font entry is no box and is
  // dropped like the text.
  ASSERT_EQ(p.SonBox.size(), 2u);
  auto* sec = dynamic_cast<CEliminateBox*>(p.SonBox[0]);
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(sec->IdeCode, "G");
  EXPECT_EQ(sec->playStyle.LineWidth, 1);
  EXPECT_EQ(sec->RoundStyle.LineColor, 0xC0C0C0u);
  EXPECT_EQ(sec->WinnerPlace, 1);
  EXPECT_EQ(sec->flags, 0x07);

  // "Bepeat" is read, never written.
  Json::Value rep = Parse(R"({"CLASS":"CDiskBox","Bepeat":1,"playtx_0":"甲队"})");
  CDiskBox r(rep);
  EXPECT_EQ(r.Bepeat, 1);
  EXPECT_EQ(r.playtx_0->szString, "甲队");
  // A text missing from the JSON keeps its default, while the one given is taken over.
  EXPECT_EQ(r.playtx_1->szString, "Box_txt");
  EXPECT_FALSE(r.ToJson().isMember("Bepeat"));

  // Index records at 0 and 2 leave 1 null; Chinese names survive the text form.
  CPageBox pg;
  auto* s0 = new CEliminateBox("胜者区", nullptr, 0, 0);
  s0->IdeCode = "I0";
  s0->Serial = 0;
  auto* s2 = new CDefeatBox("败者区", nullptr, 0, 0);
  s2->IdeCode = "I2";
  s2->Serial = 2;
  pg.AddChild(s0);
  pg.AddChild(s2);
  Json::Value index(Json::arrayValue);
  // ToJson fills this index as a side effect, each section at the position of its Serial. It
  // therefore has to be attached before the call and can be checked only after it.
  pg.pDataIndex = &index;
  Json::StreamWriterBuilder wb;
  wb["emitUTF8"] = true;
  const std::string text = Json::writeString(wb, pg.ToJson());
  EXPECT_NE(text.find("胜者区"), std::string::npos);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_TRUE(index[1].isNull());
  EXPECT_EQ(index[2]["IdeCode"].asString(), "I2");
  CPageBox again(Parse(text));
  EXPECT_EQ(dynamic_cast<CBox*>(again.SonBox[0])->objname, "胜者区");

  // Wrong-typed members give their defaults instead of throwing.
  Json::Value bad = Parse(R"({"CLASS":"CDiskBox","objname":7,"Rect":"x","TStyle":"big","on":[1],
      "Ranking":"3","playtx_0":5,"Font":{"lf":{"lfFaceName":3}}})");
  CDiskBox ok(bad);
  EXPECT_EQ(ok.objname, "");
  EXPECT_EQ(ok.on, 0);
  // The string "3" is not converted to a number; a wrong type counts as missing.
  EXPECT_EQ(ok.Ranking, 0);
  cFont f = cFont::FromJson(Parse(R"({"lf":{"lfFaceName":"一二三四五六七八九十一二三四五"}})"));
  // The name has 15 characters of three bytes each, 45 in all, and must be cut to at most 31
  // bytes.
  EXPECT_LE(f.lfFaceName.size(), 31u);
}

TEST(BracketBuild, SizesCodesSeedsAndPlaces) {
  auto w16 = Winners(16);
  EXPECT_EQ(w16->playSum, 16);
  EXPECT_EQ(Counts(*w16), (std::vector<int>{8, 4, 2, 1}));
  EXPECT_EQ(Places(*w16), (std::vector<int>{9, 5, 3, 2}));
  EXPECT_EQ(w16->Matches().back()->Thtx->szString, "第1");
  // Nine entrants need the next power of two, 16 seats. One entrant needs no match, so there are
  // no rounds at all.
  EXPECT_EQ(Winners(9)->playSum, 16);
  auto one = Winners(1);
  EXPECT_EQ(one->playSum, 1);
  EXPECT_TRUE(one->RoundsList.empty());
  // Neighbours in the result meet in the first round: 1-8, 4-5, 3-6 and 2-7. Each pair adds up to
  // 9, and 1 and 2 are in different halves, so they can meet only in the final.
  EXPECT_EQ((SeedOrder(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}, true)), (std::vector<int>{1, 8, 4, 5, 3, 6, 2, 7}));
  EXPECT_EQ((SeedOrder(std::vector<int>{1, 2, 3, 4}, true)), (std::vector<int>{1, 4, 2, 3}));
  auto w64 = Winners(64);
  // The code is the section's letter followed by the match letter, and match 26 is A1.
  EXPECT_EQ(w64->Matches()[26]->code, "AA1");
  // Matches are listed round by round, so index 8 is the first match of the second round. Its
  // first source is match 0, which links forward to it.
  EXPECT_EQ(w16->Matches()[8]->pSource[0], w16->Matches()[0]);
  EXPECT_EQ(w16->Matches()[0]->pWinTo, w16->Matches()[8]);

  // A son section of the quarter-final losers plays places 5 to 8.
  CEliminateBox son("5~8名", nullptr, 0, 1);
  // Round index 1 of 16 entrants has four matches, and their four losers fill the son section. Its
  // winner is fifth, the loser of its final sixth and the losers of its first round seventh, hence
  // places 7 and 6.
  ASSERT_TRUE(son.CreateElimRounds(0, 1, 0, 0, w16.get(), 2 - 1, false));
  EXPECT_EQ(son.playSum, 4);
  EXPECT_EQ(son.Matches().back()->Thtx->szString, "第5");
  EXPECT_EQ(Places(son), (std::vector<int>{7, 6}));
  EXPECT_EQ(son.Matches().front()->pSource[0], w16->RoundsList[1]->pFirst);
  EXPECT_EQ(w16->RoundsList[1]->pSon, &son);

  // Three entrants: the first meets the empty slot and goes through at once.
  auto w6 = Winners(6);
  // Hidden matches yield no loser, so three of the four first-round matches supply entrants and
  // the fourth seat stays empty.
  w6->Matches()[2]->bHidden = 1;  // one first-round match was a bye
  CEliminateBox three("x", nullptr, 0, 1);
  ASSERT_TRUE(three.CreateElimRounds(0, 1, 0, 0, w6.get(), 0, false));
  EXPECT_EQ(three.playSum, 4);
  CDiskBox* first = three.RoundsList[0]->pFirst;
  EXPECT_EQ(first->Result, 0);
  EXPECT_TRUE(first->bHidden);
  // A round with fewer than two real matches makes no son section.
  CEliminateBox none("y", nullptr, 0, 1);
  // Round index 2 of this bracket is the final, a single match with one loser.
  EXPECT_FALSE(none.CreateElimRounds(0, 1, 0, 0, w6.get(), 2, false));
}

TEST(BracketLosers, GenericRuleAndTemplates) {
  // Matches per round for each size. Every row adds up to n - 2: n - 1 entrants drop out of the
  // winners' section, and each match here removes one until one is left.
  const std::map<int, std::vector<int>> table = {{4, {1, 1}},
                                                 {8, {2, 2, 1, 1}},
                                                 {16, {4, 4, 3, 2, 1}},
                                                 {32, {8, 8, 6, 4, 2, 1, 1}},
                                                 {64, {16, 16, 12, 8, 4, 3, 2, 1}}};
  for (const auto& [n, rounds] : table) {
    auto w = Winners(n, 0);
    CDefeatBox l("败者区", nullptr, 0, 0);
    l.CreateDefeatRounds(w.get(), 1, 1, 3);
    EXPECT_EQ(Counts(l), rounds) << n;
    // Places are counted back from 3. For 16 entrants there are 14 matches and four in the first
    // round, so its losers start at 3 + 14 - 4 = 13.
    EXPECT_EQ(l.RoundsList.front()->place + 0, 3 + (int)l.Matches().size() - rounds.front()) << n;
  }
  auto w = Winners(16, 0);
  CDefeatBox l("败者区", nullptr, 0, 0);
  l.CreateDefeatRounds(w.get(), 1, 1, 3);
  // Semi-final losers: first slots of the third round's last two matches.
  RoundsMis* r3 = l.RoundsList[2];
  // The third round has three matches, so the two after the first are its last two. Rounds counts
  // from 0, so 2 means the semi-finals of a bracket of 16.
  CDiskBox* m1 = r3->pFirst->pNextInRound;
  EXPECT_EQ(m1->pSource[0]->Rounds, 2);
  EXPECT_EQ(m1->pNextInRound->pSource[0]->Rounds, 2);
  EXPECT_EQ(m1->pSource[0]->pLoseTo, m1);
  // The winners' final's loser: second slot of the fourth round's first match.
  EXPECT_EQ(l.RoundsList[3]->pFirst->pSource[1], w->Matches().back());
  EXPECT_EQ(l.RoundsList.back()->place, 3);

  // A template of two rounds, and one that stops at a missing match.
  const std::string dir = pf::test::MakeTempDir("defeat");
  const std::string file = dir + "/DefeatTt.ini";
  WritePrivateProfileString("16", "SUML", "2", file);
  WritePrivateProfileString("16", "OFFSET", "1.5", file);
  // One pair per match, as section[round:match] counted from 1; A is the winners' section and B
  // the losers' section itself. In L2 the first match therefore pairs the winner of B's first
  // match with a loser from A's second round.
  WritePrivateProfileString("16", "L1", "A[1:1]-A[1:2];A[1:3]-A[1:4];A[1:5]-A[1:6];A[1:7]-A[1:8]", file);
  WritePrivateProfileString("16", "L2", "B[1:1]-A[2:1];B[1:2]-A[2:2];B[1:3]-A[2:3];B[1:4]-A[2:4]", file);
  CDefeatBox::SetTemplateFolder(dir);
  CDefeatBox t("败者区", nullptr, 0, 1);
  t.CreateDefeatRounds(w.get(), 1, 1, 3);
  EXPECT_EQ(t.iType, 1);
  EXPECT_EQ(Counts(t), (std::vector<int>{4, 4}));
  EXPECT_FLOAT_EQ(t.Offset, 1.5f);
  EXPECT_EQ(t.RoundsList[1]->pFirst->pSource[0], t.RoundsList[0]->pFirst);
  // The first round of 16 entrants has eight matches, so A[1:9] does not exist. Building stops
  // there and no round remains, although the second pair would be valid.
  WritePrivateProfileString("16", "L1", "A[1:1]-A[1:9];A[1:3]-A[1:4]", file);
  CDefeatBox stop("败者区", nullptr, 0, 1);
  stop.CreateDefeatRounds(w.get(), 1, 1, 3);
  EXPECT_EQ(stop.RoundCount, 0);
  // The folder is static and would otherwise still apply to the sections built below.
  CDefeatBox::SetTemplateFolder("");

  // Every shipped section takes every winners' loser exactly once.
  for (int type : {1, 2}) {
    for (const auto& [n, rounds] : table) {
      auto wn = Winners(n, 0);
      CDefeatBox s("败者区", nullptr, 0, type);
      s.CreateDefeatRounds(wn.get(), 1, 1, 3);
      EXPECT_EQ(s.iType, type) << n;
      // A multiset, so that a loser taken twice shows up as a count of 2. Sources from the losers'
      // section itself are left out, since only the winners' matches are being counted.
      std::multiset<CDiskBox*> taken;
      for (CDiskBox* m : s.Matches())
        for (CDiskBox* src : m->pSource)
          if (src && src->Section() == wn.get()) taken.insert(src);
      EXPECT_EQ(taken.size(), wn->Matches().size()) << n;
      for (CDiskBox* m : wn->Matches()) EXPECT_EQ(taken.count(m), 1u) << n;
    }
  }
}

// Random brackets played to the end: each entrant starts once, exactly one
// is never beaten, every other leaves on his first (single) or second
// (double) loss.
TEST(BracketResults, RandomBracketsPlayOut) {
  // A fixed seed, so a failing trial can be repeated exactly.
  std::mt19937 rng(20261217);
  for (int trial = 0; trial < 60; ++trial) {
    const bool dbl = trial % 2 == 1;
    // Double trials run through 4, 8, 16, 32 and 64 entrants: trial 7 gives 4 << 3 = 32. Single
    // trials take any number from 2 to 64 and so include byes.
    const int n = dbl ? (4 << (trial / 2 % 5)) : 2 + static_cast<int>(rng() % 63);
    SCOPED_TRACE(::testing::Message() << "entrants " << n << (dbl ? " double" : " single"));
    // Sized once and never grown, because the matches and the maps below hold pointers to its
    // elements.
    std::vector<player> players(static_cast<size_t>(n));
    CPageBox page;
    auto* w = new CEliminateBox("w", nullptr, 0, dbl ? 0 : 1);
    w->CreateElimRounds(static_cast<unsigned>(n), 0, 0, 1, nullptr, 0, false);
    page.AddChild(w);
    CDefeatBox* l = nullptr;
    CDoDefeatBox* fin = nullptr;
    if (dbl) {
      l = new CDefeatBox("l", nullptr, 0, 0);
      l->CreateDefeatRounds(w, 1, 1, 3);
      page.AddChild(l);
      fin = new CDoDefeatBox("f", nullptr, 0);
      fin->CreateFinal(w, l, 2);
      page.AddChild(fin);
    }
    // Seat the entrants in bracket order; empty seats are byes.
    std::vector<int> seats(static_cast<size_t>(w->playSum));
    for (int i = 0; i < w->playSum; ++i) seats[static_cast<size_t>(i)] = i < n ? i : -1;
    // For three entrants the seats 0, 1, 2, -1 become 0, -1, 1, 2, so the first entrant has the
    // bye. Empty seats are fewer than half and lie at the end, so no match gets two of them.
    seats = SeedOrder(seats, true);
    std::map<player*, int> starts;
    int k = 0;
    // Each match takes two seats: match i has 2i and 2i + 1.
    for (CDiskBox* d = w->RoundsList[0]->pFirst; d; d = d->pNextInRound, k += 2) {
      player* a = seats[static_cast<size_t>(k)] >= 0 ? &players[static_cast<size_t>(seats[static_cast<size_t>(k)])] : nullptr;
      player* b = seats[static_cast<size_t>(k + 1)] >= 0 ? &players[static_cast<size_t>(seats[static_cast<size_t>(k + 1)])] : nullptr;
      if (a) { d->SetPlayer(a, 0, true); ++starts[a]; }
      if (b) { d->SetPlayer(b, 1, true); ++starts[b]; }
      if (!a || !b) d->SetResult(a ? 0 : 1, true);
    }
    for (auto& [p, c] : starts) EXPECT_EQ(c, 1);
    EXPECT_EQ(starts.size(), static_cast<size_t>(n));
    std::map<player*, int> losses;
    std::vector<CElminBox*> sections{w};
    if (l) sections.push_back(l);
    if (fin) sections.push_back(fin);
    // A result in one section can fill a match in another that this pass has already gone by, so
    // passes repeat until one finds nothing to play. Each step decides an open match, so the loop
    // ends.
    for (bool progress = true; progress;) {
      progress = false;
      for (CElminBox* s : sections)
        for (CDiskBox* d : s->Matches())
          if (d->Result < 0 && d->players[0] && d->players[1] && !d->bHidden) {
            const int code = static_cast<int>(rng() % 4);
            // Codes 0 and 3 mean that the first player wins, 1 and 2 that the second does. The
            // loss is booked before SetResult moves the players on.
            const int win = code == 0 || code == 3 ? 0 : 1;
            ++losses[d->players[1 - win]];
            d->SetResult(code, true);
            progress = true;
          }
    }
    int unbeaten = 0;
    for (player& p : players) {
      const int lost = losses[&p];
      EXPECT_LE(lost, dbl ? 2 : 1);
      if (lost == 0) ++unbeaten;
    }
    // The champion of a double knockout may have lost once, in the grand final.
    if (dbl) {
      int out = 0;
      // All but the champion must have lost exactly twice.
      for (player& p : players) out += losses[&p] == 2;
      EXPECT_EQ(out, n - 1);
    } else {
      EXPECT_EQ(unbeaten, 1);
    }
  }
}

namespace {
class BracketFileTest : public board_test::BoardTest {};
}  // namespace

TEST_F(BracketFileTest, ResultsAreWrittenToTheRoundRecords) {
  me::fixture::GroupSpec g;
  g.BpType = 3;
  g.doneBout = 0;
  Build(g, 4);
  m.SetDateBise(&db);
  ASSERT_NE(Group(), nullptr);
  // Declared before the section so that it outlives it, since the section is given its address.
  BracketDataSlot slot;
  slot.dm = &m;
  CEliminateBox w("对阵图", &slot, 0, 1);
  w.CreateElimRounds(4, 0, 0, 1, nullptr, 0, false);
  // Building the section also sets up the slot's records, one per round: four entrants play two
  // rounds.
  ASSERT_EQ(slot.rounds.size(), 2u);
  CDiskBox* d = w.RoundsList[0]->pFirst;
  d->on = 1;
  // In a bracket of four the first round's place is 3. The loser is stored with 3 and the winner
  // with 3 - 1 = 2, the best he has reached so far.
  d->Ranking = w.RoundsList[0]->place;
  d->SetPlayer(ByNumber(1), 0, false);
  d->SetPlayer(ByNumber(2), 1, false);
  d->SetResult(3, false);  // the second forfeited
  d->SetResult(3, false);  // again: nothing
  EXPECT_EQ(StoredInt(1, "result"), 1);
  EXPECT_EQ(StoredInt(2, "result"), 6);
  EXPECT_EQ(StoredInt(1, "Seat"), 1);
  EXPECT_EQ(StoredInt(1, "compositor"), d->Ranking - 1);
  EXPECT_EQ(StoredInt(2, "compositor"), d->Ranking);
  // The result both writes the records and moves the winner into the next match, into slot 0
  // because he comes from its first source.
  EXPECT_EQ(w.RoundsList[1]->pFirst->players[0], ByNumber(1));

  // Rewriting after a renumbering keeps the forfeit winner's win.
  d->on = 2;
  d->SaveRivals(true);
  EXPECT_EQ(StoredInt(1, "result"), 1);
  EXPECT_EQ(StoredInt(1, "Seat"), 2);
  EXPECT_EQ(StoredInt(2, "result"), 6);

  // An open match is rewritten open, not as withdrawals.
  CDiskBox* open = d->pNextInRound;
  open->on = 3;
  open->SetPlayer(ByNumber(3), 0, false);
  open->SetPlayer(ByNumber(4), 1, false);
  open->SaveRivals(true);
  EXPECT_EQ(StoredInt(3, "result"), 0);
  EXPECT_EQ(StoredInt(4, "result"), 0);
  EXPECT_EQ(StoredInt(4, "Seat"), 3);

  // WriteRival with -1 keeps the table and the place, storing result 0.
  Rival* r = d->GetRival(ByNumber(1));
  d->WriteRival(ByNumber(1), r, -1);
  EXPECT_EQ(StoredInt(1, "Seat"), 2);
  EXPECT_EQ(StoredInt(1, "compositor"), d->Ranking);
  EXPECT_EQ(StoredInt(1, "result"), 0);

  // A silent replay writes nothing.
  CDiskBox* next = w.RoundsList[1]->pFirst;
  open->SetResult(0, true);
  EXPECT_EQ(StoredInt(3, "result"), 0);
  // The winner still moves on, into slot 1, while his stored result stays 0.
  EXPECT_EQ(next->players[1], ByNumber(3));
}

TEST(BracketResults, DecidingAreaAndRepeatMatch) {
  CPageBox page;
  auto* w = new CEliminateBox("w", nullptr, 0, 0);
  w->CreateElimRounds(4, 0, 0, 1, nullptr, 0, false);
  page.AddChild(w);
  auto* l = new CDefeatBox("l", nullptr, 0, 0);
  l->CreateDefeatRounds(w, 1, 1, 3);
  page.AddChild(l);
  auto* f = new CDoDefeatBox("f", nullptr, 0);
  f->CreateFinal(w, l, 2);
  page.AddChild(f);
  // CreateFinal makes two matches, the grand final and a repeat that is used only if the losers'
  // champion wins the first.
  ASSERT_NE(f->pGrandFinal, nullptr);
  EXPECT_EQ(f->pGrandFinal->code, "CA");
  EXPECT_EQ(f->pRepeat->code, "CB");
  EXPECT_EQ(f->pRepeat->Thtx->szString, "冠军");
  player a, b;
  a.name = "甲";
  b.name = "乙";
  f->pGrandFinal->SetPlayer(&a, 0, true);
  f->pGrandFinal->SetPlayer(&b, 1, true);
  f->pGrandFinal->SetResult(1, true);  // the losers' champion wins
  EXPECT_FALSE(f->pRepeat->bHidden);
  // The winner of the grand final takes the first slot of the repeat and the beaten winners'
  // champion the second, so the two change sides. Each has now lost once.
  EXPECT_EQ(f->pRepeat->players[0], &b);
  EXPECT_EQ(f->pRepeat->players[1], &a);
  EXPECT_EQ(f->pRepeat->Thtx->szString, "冠军");
  f->pGrandFinal->SetResult(0, true);  // changed: the winners' champion wins
  // Changing the result must undo the earlier one: the repeat is hidden again and its players are
  // removed, otherwise it would still count as open.
  EXPECT_TRUE(f->pRepeat->bHidden);
  EXPECT_EQ(f->pRepeat->players[0], nullptr);
}
