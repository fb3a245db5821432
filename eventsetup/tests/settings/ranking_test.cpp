// The ranking-methods page's rules and its place in the wizards.
#include <gtest/gtest.h>

#include "eventsetup/RankingRules.h"
#include "platform/strings.h"
#include "settings_support.h"

using namespace es;
using namespace es::rk;
using settingstest::FakeDialogs;

namespace {

// Holds a record together with the rules that edit it. rules.record points at the rec of the same
// object, so a copied Page would still edit the record of its source; build each one in place. The
// group kind, system and context are set here because FillFromRecord chooses lists and controls by
// them.
struct Page {
  RankingMethodRecord rec;
  RankingRules rules;
  Page(int toop, int bp, int ctx, int rounds = 7) {
    rec.rounds = rounds;
    rules.record = &rec;
    rules.toopType = toop;
    rules.bpType = bp;
    rules.rankContext = ctx;
  }
};

// Turns a ';' separated string-table entry into the list form that state.Items returns, so the two
// can be compared directly.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  SplitString(out, s, ';');
  return out;
}

}  // namespace

TEST(RankingRulesTest, FoulBasesFollowTheTeamKindInTheStringsOrder) {
  struct Case {
    int toop;
    std::vector<std::string> items;
    // The value in the record before the fill, and the index selected after it. With three items a
    // stored 5 is shown as the last index, 2; with no items nothing is selected and the index is
    // -1.
    int stored, shown;
  } cases[] = {
      {0, {"对手分", "累进分"}, 1, 1},
      {1, {"对手分", "累进分", "总局分"}, 5, 2},
      // Card games keep 级分 last, so the stored 2 stays the level score.
      {2, {"对手分", "累进分", "级分"}, 2, 2},
      {3, {}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toop);
    Page p(c.toop, 0, 0);
    p.rec.warning_type = static_cast<unsigned char>(c.stored);
    p.rules.FillFromRecord();
    EXPECT_EQ(p.rules.state.Items(kFoulBase), c.items);
    EXPECT_EQ(p.rules.state.Sel(kFoulBase), c.shown);
    p.rules.StoreToRecord();
    // A selection of -1 is stored as 0, because warning_type is unsigned and cannot hold it.
    EXPECT_EQ(p.rec.warning_type, c.shown < 0 ? 0 : c.shown);
  }
}

TEST(RankingRulesTest, OfferedListsAndControlsByGroup) {
  struct Case {
    const char* name;
    int toop, bp, ctx, rounds;
    // Id of the string whose names the page must offer. The expected list is read from the string
    // table, so a change of wording there needs no change here.
    int offeredString;
    std::vector<int> shown, hidden;
  } cases[] = {
      {"individual", 0, 0, 0, 7, 4, {1083, 1107, 1108, 1084, 1089, 1152, 1081, 1030, 1149}, {1303, 1304}},
      {"two games as one", 0, 1, 1, 7, 15, {1083, 1152}, {1303}},
      {"members of fixed boards", 0, 0, 2, 0, 31, {1083, 1303, 1304}, {1152, 1153, 1162, 1081, 1082, 1084, 1089, 1090, 1190}},
      {"fixed boards", 1, 0, 0, 7, 12, {1152, 1084}, {1083, 1107, 1108}},
      {"card-game team", 2, 1, 0, 7, 62542, {1152}, {1083}},
      {"team match", 1, 5, 0, 7, 62540, {1084, 1143}, {1152, 1153, 1162, 1081, 1082, 1083}},
      {"Howell", 1, 6, 0, 7, 365, {1024, 1152}, {1030, 1149, 1084, 1143, 1089, 1144, 1145, 1083}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(c.toop, c.bp, c.ctx, c.rounds);
    p.rules.FillFromRecord();
    // The record holds no stored methods, so nothing has been moved to the chosen side and the
    // available list must equal the whole offered string.
    EXPECT_EQ(p.rules.state.Items(kAvailable), Split(pf::LoadStr(c.offeredString)));
    for (int id : c.shown) EXPECT_TRUE(p.rules.state.Visible(id)) << id;
    for (int id : c.hidden) EXPECT_FALSE(p.rules.state.Visible(id)) << id;
  }
}

// The Howell list offers only codes 38 and 6. Of the stored "38;1;" code 1 is therefore dropped,
// 38 stays chosen and 6 is left available, and the store writes "38;".
TEST(RankingRulesTest, HowellShowsTotalShareAndTheCaptionComesBack) {
  RankingMethodRecord howell;
  howell.rounds = 7;
  howell.bGmcType = 1;
  howell.bBoutNull = 1;
  howell.warning_kf = 1;
  howell.sPtfFormat = "38;1;";
  RankingRules rules;
  rules.record = &howell;
  rules.toopType = 1;
  rules.bpType = 6;
  rules.FillFromRecord();
  EXPECT_EQ(rules.state.Text(kByTotal), "总占比");
  EXPECT_TRUE(rules.state.Checked(kByTotal));
  EXPECT_EQ(rules.state.Items(kChosen), std::vector<std::string>{"MP总分"});
  EXPECT_EQ(rules.state.Items(kAvailable), std::vector<std::string>{"犯规次数"});
  rules.StoreToRecord();
  // These three were set to 1 above. Storing under Howell clears them, so values from another
  // system do not stay behind in the record.
  EXPECT_EQ(howell.bGmcType, 0);
  EXPECT_EQ(howell.bBoutNull, 0);
  EXPECT_EQ(howell.warning_kf, 0);
  EXPECT_EQ(howell.sPtfFormat, "38;");

  // The same page filled for another group shows the saved caption again.
  RankingMethodRecord other;
  other.rounds = 7;
  // The same rules object is reused on purpose: its state still carries the Howell caption, and
  // only a fill that writes the caption back can remove it.
  rules.record = &other;
  rules.toopType = 0;
  rules.bpType = 0;
  rules.FillFromRecord();
  EXPECT_EQ(rules.state.Text(kByTotal), "按总得分排名(围棋)");
  EXPECT_TRUE(rules.state.Visible(kByPoints));
}

TEST(RankingRulesTest, StoredValuesAtTheirBounds) {
  // A team match never ranks separately by category.
  Page match(1, 5, 0);
  match.rec.bSex = 1;
  match.rules.FillFromRecord();
  // The box is ticked after the fill, so the 0 below shows that the store goes by the kind of
  // group and not by the box alone.
  match.rules.state.Check(kSeparate, true);
  match.rules.StoreToRecord();
  EXPECT_EQ(match.rec.bSex, 0);

  Page individual(0, 0, 0);
  individual.rec.bSex = 1;
  individual.rec.ifbjb = 2;
  individual.rules.FillFromRecord();
  individual.rules.StoreToRecord();
  EXPECT_EQ(individual.rec.bSex, 1);
  // ifbjb is not a plain yes or no: the 2 must survive a fill and store without becoming 1.
  EXPECT_EQ(individual.rec.ifbjb, 2);

  struct Bye {
    // A bye type beyond the list is brought down to the last entry, so 9 becomes 7. Type 7 shows
    // the per-round button, type 5 the value field, and type 0 neither.
    int stored, shown;
    bool value, custom;
  } byes[] = {{9, 7, false, true}, {7, 7, false, true}, {5, 5, true, false}, {0, 0, false, false}};
  for (const Bye& b : byes) {
    SCOPED_TRACE(b.stored);
    Page p(0, 0, 0);
    p.rec.bBoutNullType = static_cast<unsigned char>(b.stored);
    p.rec.fBoutNulldat = 1.5f;
    p.rules.FillFromRecord();
    EXPECT_EQ(p.rules.state.Sel(kByeType), b.shown);
    EXPECT_EQ(p.rules.state.Visible(kByeValue), b.value);
    EXPECT_EQ(p.rules.state.Visible(kByeRounds), b.custom);
    // The value is written with two decimals even while its field is hidden, so it is there when
    // the type changes.
    EXPECT_EQ(p.rules.state.Text(kByeValue), "1.50");
    p.rules.StoreToRecord();
    EXPECT_EQ(p.rec.bBoutNullType, b.shown);
  }

  // Every board the second page offers is kept; beyond the list shows 不指定.
  struct Board {
    // Unlike the bye type, a board number beyond the list falls back to 0 and not to the last
    // entry: 8 is kept and 9 becomes 0.
    int stored, shown;
  } boards[] = {{0, 0}, {6, 6}, {8, 8}, {9, 0}};
  for (const Board& b : boards) {
    SCOPED_TRACE(b.stored);
    Page p(0, 0, 2, 0);
    p.rec.TPT = static_cast<unsigned char>(b.stored);
    p.rules.FillFromRecord();
    EXPECT_EQ(p.rules.state.Sel(kBoard), b.shown);
    p.rules.StoreToRecord();
    EXPECT_EQ(p.rec.TPT, b.shown);
  }

  // Text that is not a number reads as 0.
  Page p(0, 0, 0);
  p.rules.FillFromRecord();
  p.rules.state.SetText(kFoulValue, "abc");
  // 2.25 has an exact float form, so the stored value can be compared with EXPECT_EQ.
  p.rules.state.SetText(kByeValue, "2.25");
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.warning_dat, 0.0f);
  EXPECT_EQ(p.rec.fBoutNulldat, 2.25f);
}

TEST(RankingRulesTest, MovingButtonsStoreTheNewOrder) {
  Page p(0, 0, 0);
  p.rec.sPtfFormat = "4;1;";
  p.rules.FillFromRecord();
  EXPECT_EQ(p.rules.state.Items(kChosen), (std::vector<std::string>{"累进分", "对手分"}));
  EXPECT_EQ(p.rules.state.Count(kAvailable), 27);
  EXPECT_TRUE(p.rules.state.Enabled(kDown));
  // The fill selects the top chosen entry, which can move down but not up.
  EXPECT_FALSE(p.rules.state.Enabled(kUp));
  p.rules.OnChoose();
  p.rules.OnUp();
  // Choosing puts code 14 at index 2 and selects it; moving up takes the selection along to index
  // 1.
  EXPECT_EQ(p.rules.state.Sel(kChosen), 1);
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.sPtfFormat, "4;14;1;");

  // A selection made in the list counts for the next move.
  p.rules.state.Select(kChosen, 0);
  // The test changes the selection directly, so it must also call the handler that brings the
  // arrow states up to date before it reads them.
  p.rules.OnListSelection();
  EXPECT_FALSE(p.rules.state.Enabled(kUp));
  p.rules.OnRemove();
  p.rules.OnRemove();
  // Three removals empty the three-entry list. Each one must leave a valid selection behind, or
  // the next would have nothing to remove.
  p.rules.OnRemove();
  EXPECT_FALSE(p.rules.state.Enabled(kRemove));
  EXPECT_FALSE(p.rules.state.Enabled(kDown));
  p.rules.StoreToRecord();
  // An empty list is stored as empty text, without a lone separator.
  EXPECT_EQ(p.rec.sPtfFormat, "");
}

TEST(RankingRulesTest, OptionAndByePointDialogs) {
  FakeDialogs dialogs;
  Page p(1, 0, 0);
  // The dialogs are attached before the fill, as the options button is enabled only when a ranking
  // dialog exists.
  p.rules.dialogs = &dialogs;
  p.rec.bDecreWay = 2;
  p.rec.bDecrement = -1;
  p.rec.RatingType = 1;
  p.rec.MinIRating = 1800.5f;
  p.rules.FillFromRecord();
  EXPECT_TRUE(p.rules.state.Enabled(kOptions));
  dialogs.rankingOut.iMaximal = 3;
  dialogs.rankingOut.bVictory = true;
  dialogs.rankingOut.bDecreWay = 1;
  dialogs.rankingOut.Berger_type = 2;
  p.rules.OnOptions();
  // The record's integers are converted on the way in: bDecrement -1 and RatingType 1 arrive as
  // true, while bDecreWay 2 arrives as 0.
  EXPECT_EQ(dialogs.rankingIn.bDecreWay, 0);
  EXPECT_TRUE(dialogs.rankingIn.bDecrement);
  EXPECT_TRUE(dialogs.rankingIn.RatingType);
  EXPECT_EQ(dialogs.rankingIn.MinIRating, 1800.5f);
  EXPECT_EQ(p.rec.iMaximal, 3);
  EXPECT_EQ(p.rec.bVictory, 1);
  EXPECT_EQ(p.rec.bDecreWay, 1);
  // An accepted dialog overwrites the whole set, so the fields left alone in rankingOut replace
  // the earlier -1 and 1 with 0.
  EXPECT_EQ(p.rec.bDecrement, 0);
  EXPECT_EQ(p.rec.RatingType, 0);
  EXPECT_EQ(p.rec.Berger_type, 2);

  // The bye points are edited only when the host handed a list.
  p.rules.OnByeRounds();
  // UpPoints has not been set yet, so the handler returns without opening the dialog.
  EXPECT_EQ(dialogs.upPointsCalls, 0);
  CListEx<BoutUpPoints*> copy;
  p.rec.UpPoints = &copy;
  p.rules.OnByeRounds();
  EXPECT_EQ(dialogs.upPointsCalls, 1);
  EXPECT_EQ(dialogs.upPointsRounds, 7);

  // Rules with no record, no dialogs and no fill already start with both dialog buttons disabled.
  RankingRules bare;
  EXPECT_FALSE(bare.state.Enabled(kOptions));
  EXPECT_FALSE(bare.state.Enabled(kByeRounds));
}

TEST(RankingWizardFlowTest, ButtonsAndPagesForEveryMixOfFlags) {
  for (WizardKind kind : {WizardKind::NewCompetition, WizardKind::NewGroup}) {
    // Page indexes in the group wizard are one lower than in the competition wizard.
    int off = kind == WizardKind::NewCompetition ? 0 : -1;
    // Runs through the eight mixes of the three flag bits.
    for (int flags = 0; flags < 8; ++flags) {
      SCOPED_TRACE(testing::Message() << (off ? "group " : "competition ") << flags);
      // The ranking page: Next when another page follows, else Finish.
      EXPECT_EQ(RankingWizardFlow::Buttons(RankPageRole::Ranking, flags),
                flags ? (kWizBack | kWizNext) : (kWizBack | kWizFinish));
      EXPECT_EQ(RankingWizardFlow::Buttons(RankPageRole::SecondRanking, flags), kWizBack | kWizFinish);
      // The lowest set bit decides. Flags 6 lead to page 5 in the competition wizard and page 4 in
      // the group wizard. With no flag the index is still 4, though the button then says Finish.
      int next = flags & 1 ? 4 : flags & 2 ? 5 : flags & 4 ? 6 : 4;
      EXPECT_EQ(RankingWizardFlow::Next(kind, RankPageRole::Ranking, flags), next + off);
      // The second ranking is the last page, so -1 stands for no page to go to.
      EXPECT_EQ(RankingWizardFlow::Next(kind, RankPageRole::SecondRanking, flags), -1);
      EXPECT_EQ(RankingWizardFlow::Back(kind, RankPageRole::Ranking, flags), 2 + off);
      // Going back tests bit 2 before bit 1, the reverse of going forward, so the later page comes
      // first. With flags 3 the competition wizard moves on to page 4 but returns from the second
      // ranking to page 5.
      int back = flags & 2 ? 5 : flags & 1 ? 4 : 3;
      EXPECT_EQ(RankingWizardFlow::Back(kind, RankPageRole::SecondRanking, flags), back + off);
    }
  }
  // A page is captioned by whom it ranks, as the group editor's tabs are: a
  // fixed-board team's first ranking page ranks the teams, every second
  // ranking page the members.
  struct CaptionCase {
    WizardKind kind;
    RankPageRole role;
    // Matters for the first ranking page only: kind 1 gives the team caption and kinds 0 and 2 the
    // plain one, while the second ranking reads the same for 0 and 1.
    int toopType;
    const char* caption;
  } captions[] = {
      {WizardKind::NewCompetition, RankPageRole::Ranking, 0, "新建赛事-比赛方法"},
      {WizardKind::NewCompetition, RankPageRole::Ranking, 1, "新建赛事-团体排名方法"},
      {WizardKind::NewCompetition, RankPageRole::Ranking, 2, "新建赛事-比赛方法"},
      {WizardKind::NewCompetition, RankPageRole::SecondRanking, 1, "新建赛事-个人排名方法"},
      {WizardKind::NewGroup, RankPageRole::Ranking, 1, "新建组别-团体排名方法"},
      {WizardKind::NewGroup, RankPageRole::SecondRanking, 0, "新建组别-个人排名方法"},
      {WizardKind::NewGroup, RankPageRole::SecondRanking, 1, "新建组别-个人排名方法"},
  };
  for (const CaptionCase& c : captions)
    EXPECT_EQ(RankingWizardFlow::Caption(c.kind, c.role, c.toopType), c.caption) << c.caption;
}
