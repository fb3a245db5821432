// The match-method page's rules: the system catalogue's layout, the movement
// and card-form lists, presets, the option dialogs and storing.
#include <gtest/gtest.h>

#include "eventsetup/MatchMethodRules.h"
#include "settings_support.h"

using namespace es;
using namespace es::mm;
using settingstest::FakeDialogs;
using settingstest::FakeSheet;
using settingstest::ProgramDir;

namespace {

// Three rows of six control ids, which the layout cases show or hide as blocks. The third row
// appears with fixed boards and with match scoring, and goes when a match is a single game.
const std::vector<int> kRow1 = {1109, 1160, 1161, 1018, 1019, 1020};
const std::vector<int> kRow2 = {1110, 1111, 1112, 1023, 1024, 1025};
const std::vector<int> kRow3 = {1113, 1114, 1115, 1026, 1027, 1028};

// Joins the id lists in the order given, so a case can be put together from named blocks and
// single ids.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A page on a new group's record, driven the way a user would drive it.
struct Page {
  MatchMethodRecord rec;
  MatchMethodRules rules;
  std::vector<int> posted;

  // The rules keep a pointer to this object's record, and the callback captures this, so a Page
  // must stay where it was built. Tests that need a second page copy only the record.
  explicit Page(MatchMethodRules::Form form) : rules(form) {
    rules.record = &rec;
    rules.postFlags = [this](int f) { posted.push_back(f); };
  }
  void Fill() { rules.FillFromRecord(); }
  // The selection is put into the state first and the handler is called after it, in the order a
  // real control would produce. Setting the state alone runs no rule.
  void System(int s) {
    rules.state.Select(kSystem, s);
    rules.OnSystemChanged();
  }
  void Team(bool on) {
    // A click that changes nothing does not happen for a user, so the handler is not run either.
    if (rules.state.Checked(kTeam) == on) return;
    rules.state.Check(kTeam, on);
    rules.OnTeamKindChanged();
  }
  // The kind list and the team box share one handler, which reads both from the state.
  void Kind(int c) {
    rules.state.Select(kTeamKind, c);
    rules.OnTeamKindChanged();
  }
  // The two forms report their flags differently: the wizard computes them when asked, while the
  // dialog posts them on a change. The last post counts, and -1 means that nothing was posted yet.
  int Flags() const {
    if (rules.form() == MatchMethodRules::Form::Wizard) return rules.FollowPageFlags();
    return posted.empty() ? -1 : posted.back();
  }
};

}  // namespace

class MatchMethodRulesTest : public testing::Test {
 protected:
  // The tables are written before each test, so a test may overwrite one of them, even with an
  // empty file, without affecting the next.
  void SetUp() override { settingstest::WriteTables(prog_); }
  ProgramDir prog_;
};

TEST_F(MatchMethodRulesTest, ResultingLayoutForEverySystemAndKind) {
  struct Case {
    const char* name;
    int system;
    int kind;  // -1 individual
    std::vector<int> shown;
    std::vector<int> hidden;
    // The two values differ for one case only, fixed boards under system 0, where the wizard gives
    // 5 and the dialog 4.
    int wizardFlags, dialogFlags;
  };
  // Ids that mostly change together: the colour controls go with fixed boards, and the card
  // controls with the card game.
  const std::vector<int> colours = {1130, 1131, 1146, 1147};
  const std::vector<int> cards = {1264, 1184};
  const Case cases[] = {
      {"0 individual", 0, -1, Join({{1066, 1014, 1149, 1092, 1158, 1452, 1453, 1090}, kRow1, kRow2}),
       Join({{1091, 1039, 1132, 1216}, colours, cards, kRow3}), 1, 1},
      {"1 individual", 1, -1, Join({{1092, 1158, 1452, 1453, 1090}, kRow1, kRow2}),
       Join({{1066, 1014, 1149, 1091, 1039, 1132}, colours, cards, kRow3}), 0, 0},
      {"2 individual", 2, -1, Join({{1092, 1158, 1132, 1090}, kRow1, kRow2}),
       Join({{1066, 1014, 1149, 1452, 1453, 1091, 1039}, colours, cards, kRow3}), 0, 0},
      {"0 members' total", 0, 0, Join({{1066, 1014, 1149, 1092, 1091, 1452, 1453}, kRow1, kRow2}),
       Join({{1039, 1132}, colours, cards, kRow3}), 3, 3},
      {"1 members' total", 1, 0, Join({{1092, 1091}, kRow1, kRow2}), Join({{1066, 1039}, colours, cards}), 2, 2},
      {"2 members' total", 2, 0, Join({{1091, 1132}, kRow1, kRow2}), Join({{1452, 1039}, colours, cards}), 2, 2},
      {"0 fixed boards", 0, 1, Join({{1091, 1039, 1216}, colours, kRow1, kRow2, kRow3}),
       Join({{1452, 1453, 1132}, cards}), 5, 4},
      {"1 fixed boards", 1, 1, Join({{1091, 1039, 1216}, colours, kRow1, kRow2, kRow3}),
       Join({{1452, 1453, 1132}, cards}), 4, 4},
      {"2 fixed boards", 2, 1, Join({{1091, 1039, 1216}, colours, kRow1, kRow2, kRow3}),
       Join({{1452, 1453, 1132}, cards}), 4, 4},
      {"0 card game", 0, 2, Join({{1091, 1039, 1264, 1184, 1158}}),
       Join({{1452, 1453, 1132, 1299, 1216}, colours, kRow1, kRow2, kRow3}), 3, 3},
      {"2 card game", 2, 2, Join({{1091, 1039, 1264, 1184}}),
       Join({{1452, 1453, 1132}, kRow1, kRow2, kRow3}), 2, 2},
      {"3 knockout", 3, -1, Join({kRow1, kRow2}),
       Join({{1092, 1091, 1158, 1090, 1157, 1452, 1453, 1132, 1066}, cards}), 0, 0},
      {"4 double knockout", 4, -1, Join({kRow1, kRow2}),
       Join({{1092, 1091, 1158, 1090, 1452, 1453, 1132}, cards}), 0, 0},
      {"5 team match", 5, -1, Join({{1092, 1091, 1158, 1090}, kRow1, kRow2}),
       Join({{1452, 1453, 1132, 1039, 1066}, colours, cards}), 4, 4},
      {"6 Howell", 6, -1, Join({{1092, 1091, 1039, 1449, 1264, 1090}}),
       Join({{1158, 1452, 1453, 1132, 1184}, kRow1, kRow2, kRow3}), 2, 2},
  };
  // Each case runs once in each form, on a new page, so a layout cannot depend on what an earlier
  // case left behind.
  for (auto form : {MatchMethodRules::Form::Wizard, MatchMethodRules::Form::Dialog}) {
    bool wizard = form == MatchMethodRules::Form::Wizard;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wizard ? " (wizard)" : " (dialog)"));
      Page p(form);
      p.Fill();
      p.System(c.system);
      if (c.kind >= 0) {
        // The team box comes before the kind, as for a user, who can choose a kind only for a
        // team. With kind -1 neither is touched, so systems 5 and 6 have to set the box
        // themselves.
        p.Team(true);
        p.Kind(c.kind);
      }
      // A reference to the live state, taken after the last change; the checks below read the
      // final layout.
      const PageState& st = p.rules.state;
      for (int id : c.shown) EXPECT_TRUE(st.Visible(id)) << id;
      for (int id : c.hidden) EXPECT_FALSE(st.Visible(id)) << id;
      EXPECT_TRUE(st.Visible(kGameType));
      EXPECT_EQ(p.Flags(), wizard ? c.wizardFlags : c.dialogFlags);

      // Fixed boards start with one game a match and no match scoring, and the number of players
      // can be edited.
      if (c.kind == 1) {
        EXPECT_TRUE(st.Checked(kOneGame));
        EXPECT_FALSE(st.Checked(kJusum));
        EXPECT_FALSE(st.Get(kPlayers).readOnly);
      }
      // The card game and the Howell system are played in pairs, so the players field is set to 2
      // and locked, and the game type is switched to cards.
      if (c.kind == 2 || c.system == 6) {
        EXPECT_EQ(st.Sel(kGameType), kGameCards);
        EXPECT_EQ(st.Text(kPlayers), "2");
        EXPECT_TRUE(st.Get(kPlayers).readOnly);
      }
      if (c.kind == 2) {
        // The forms differ here: the wizard selects the card colour display, the dialog the first
        // entry.
        EXPECT_EQ(st.Sel(kColourIcon), wizard ? kColourCards : 0);
      }
      // The knockout systems here are for individuals, so the team box is cleared and no colour
      // display is chosen.
      if (c.system == 3 || c.system == 4) {
        EXPECT_FALSE(st.Checked(kTeam));
        EXPECT_EQ(st.Sel(kColourIcon), kColourNone);
      }
      // These two systems exist only for teams: the box is set and the user cannot clear it.
      if (c.system == 5 || c.system == 6) {
        EXPECT_TRUE(st.Checked(kTeam));
        EXPECT_FALSE(st.Enabled(kTeam));
      }
    }
  }
}

TEST_F(MatchMethodRulesTest, MovementListsMapEntriesToTheirOwnSections) {
  Page p(MatchMethodRules::Form::Dialog);
  p.Fill();
  p.System(5);
  // Under system 5 the kind list holds movements instead of team kinds. Its entries and the
  // section names run in parallel, so the index picks the section.
  EXPECT_EQ(p.rules.state.Items(kTeamKind), (std::vector<std::string>{"8队每方4人", "6队每方3人"}));
  EXPECT_EQ(p.rules.SectionNames(), (std::vector<std::string>{"D8-4", "D6-3"}));
  EXPECT_EQ(p.rules.state.Sel(kTeamKind), 0);
  p.Kind(1);
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.BpType, 5);
  // Entry 1 leads to section D6-3, and that name is what is stored. ToopType is 1 by the system
  // and not because entry 1 was selected.
  EXPECT_EQ(p.rec.ToopType, 1);
  EXPECT_EQ(p.rec.sTrxh, "D6-3");

  // Filled again, the stored movement is selected.
  Page again(MatchMethodRules::Form::Dialog);
  // Only the record is carried over, so the selection can come from nowhere but the stored section
  // name.
  again.rec = p.rec;
  again.Fill();
  EXPECT_EQ(again.rules.state.Sel(kTeamKind), 1);

  // Moving from one movement system to the other must replace both lists; leftover section names
  // would pair a Howell entry with a team movement.
  p.System(6);
  EXPECT_EQ(p.rules.state.Items(kTeamKind), (std::vector<std::string>{"9~10队", "7~8队"}));
  EXPECT_EQ(p.rules.SectionNames(), (std::vector<std::string>{"H-10", "H-8"}));
}

TEST_F(MatchMethodRulesTest, EmptyMovementTableKeepsTheStoredSection) {
  // The table is emptied before the page is filled, so the stored section D8-4 cannot be found in
  // any list.
  prog_.Write("Dks.ini", "");
  Page p(MatchMethodRules::Form::Wizard);
  p.rec.BpType = 5;
  p.rec.ToopType = 1;
  p.rec.BsType = 1;
  p.rec.sTrxh = "D8-4";
  p.Fill();
  EXPECT_EQ(p.rules.state.Count(kTeamKind), 0);
  // With nothing selected there is no new section to store, and the old one must stay instead of
  // being overwritten with an empty name.
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.BpType, 5);
  EXPECT_EQ(p.rec.sTrxh, "D8-4");
}

TEST_F(MatchMethodRulesTest, SystemChangesOfExistingAndNewGroups) {
  // An existing individual group cannot become a team match or a Howell event.
  for (int target : {5, 6}) {
    Page p(MatchMethodRules::Form::Dialog);
    p.rec.BpType = 1;
    p.rec.doneBout = -1;
    // An existing group is told by this switch, which has to be set before the page is filled.
    p.rules.newGroup = false;
    p.Fill();
    p.System(target);
    // The page takes the selection back to system 1, so the refused choice is not left on show.
    EXPECT_EQ(p.rules.state.Sel(kSystem), 1);
  }
  // Knockout clears the team box; going back to the points system leaves it clear.
  Page p(MatchMethodRules::Form::Wizard);
  p.Fill();
  p.Team(true);
  p.System(3);
  EXPECT_FALSE(p.rules.state.Checked(kTeam));
  EXPECT_EQ(p.rules.state.Sel(kColourIcon), kColourNone);
  // The team box was set before the knockout was chosen. Returning to system 0 must not bring it
  // back, and the record has to be stored as an individual group.
  p.System(0);
  EXPECT_FALSE(p.rules.state.Checked(kTeam));
  EXPECT_FALSE(p.rules.state.Visible(kTeamKind));
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.BsType, 0);
  EXPECT_EQ(p.rec.ToopType, 0);
}

TEST_F(MatchMethodRulesTest, HowellDealsKeepUpTo23) {
  // The list has 24 entries, "1" to "24", and the record stores the index. So 23 is the last one
  // that fits, while 24 and 200 fall back to 0.
  struct Case {
    int stored, shown;
  } cases[] = {{0, 0}, {23, 23}, {24, 0}, {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Page p(MatchMethodRules::Form::Dialog);
    p.rec.pkScore = static_cast<unsigned char>(c.stored);
    p.Fill();
    p.System(6);
    ASSERT_EQ(p.rules.state.Count(kCardForm), 24);
    EXPECT_EQ(p.rules.state.Items(kCardForm).front(), "1");
    EXPECT_EQ(p.rules.state.Items(kCardForm).back(), "24");
    EXPECT_EQ(p.rules.state.Sel(kCardForm), c.shown);
    // The corrected value goes into the record at once; no store call is made here.
    EXPECT_EQ(p.rec.pkScore, c.shown);
  }
  // Other systems list the card forms by name; a missing table leaves none and 0.
  Page cards(MatchMethodRules::Form::Wizard);
  // Index 2 selects the third name, 丙表, once the card game is chosen.
  cards.rec.pkScore = 2;
  cards.Fill();
  cards.Team(true);
  cards.Kind(2);
  EXPECT_EQ(cards.rules.state.Items(kCardForm), (std::vector<std::string>{"甲表", "乙表", "丙表"}));
  EXPECT_EQ(cards.rules.state.Sel(kCardForm), 2);
  // The table is emptied while index 2 is still stored. Filling the list again has to reset the
  // record as well, or it would point past the end.
  prog_.Write("PkScoreM.ini", "");
  cards.rules.FillCardTableList();
  EXPECT_EQ(cards.rules.state.Count(kCardForm), 0);
  EXPECT_EQ(cards.rec.pkScore, 0);
}

TEST_F(MatchMethodRulesTest, FillShowsTheRecordsEdgeValues) {
  // A new group hides the rescore box; an existing group shows it and locks the system.
  Page fresh(MatchMethodRules::Form::Wizard);
  fresh.Fill();
  EXPECT_FALSE(fresh.rules.state.Visible(kRescoreAll));
  EXPECT_TRUE(fresh.rules.state.Enabled(kSystem));

  struct Case {
    MatchMethodRules::Form form;
    int system, toop;
    bool rescoreShown;
  } existing[] = {
      {MatchMethodRules::Form::Wizard, 0, 0, true},
      {MatchMethodRules::Form::Dialog, 0, 0, true},
      {MatchMethodRules::Form::Dialog, 0, 2, false},
      {MatchMethodRules::Form::Wizard, 6, 1, true},
      {MatchMethodRules::Form::Dialog, 6, 1, false},
  };
  for (const Case& c : existing) {
    // The trace packs both numbers into one: 61 means system 6 with kind 1.
    SCOPED_TRACE(c.system * 10 + c.toop);
    Page p(c.form);
    p.rec.doneBout = 3;
    p.rec.BpType = static_cast<short>(c.system);
    p.rec.ToopType = static_cast<short>(c.toop);
    p.rec.BsType = c.toop > 0 || c.system == 6;
    p.rules.newGroup = false;
    p.Fill();
    EXPECT_EQ(p.rules.state.Visible(kRescoreAll), c.rescoreShown);
    // A group that already exists may not change its system, its colour rules or its way of
    // counting games, so all of these are locked.
    for (int id : {kSystem, kColourSame, kColourCross, kColourOrder, kOneGame, kTwoGames, kJusum})
      EXPECT_FALSE(p.rules.state.Enabled(id)) << id;
  }

  // Game type -1 shows and stores 围棋; players 0 or 1 show 2 for fixed boards;
  // an individual group's edit shows its players, not its game-count flag.
  Page p(MatchMethodRules::Form::Dialog);
  p.rec.eventType = -1;
  // One player is too few for a board team, so the page shows 2, and storing writes that 2 back in
  // place of the 1.
  p.rec.iThs = 1;
  p.rec.BsType = 1;
  p.rec.ToopType = 1;
  p.Fill();
  EXPECT_EQ(p.rules.state.Sel(kGameType), 1);
  EXPECT_EQ(p.rules.state.Text(kPlayers), "2");
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.eventType, 1);
  EXPECT_EQ(p.rec.iThs, 2);

  Page single(MatchMethodRules::Form::Dialog);
  // Five players and a flag of 1 are different on purpose: showing "1" would mean that the wrong
  // field had been read.
  single.rec.iThs = 5;
  single.rec.jusum = 1;
  single.rec.BpType = 2;
  single.Fill();
  EXPECT_EQ(single.rules.state.Text(kPlayers), "5");

  // An existing card-game team offers only the points system and the round robins;
  // a stored free-team kind shows as the card-game kind.
  Page card(MatchMethodRules::Form::Dialog);
  card.rec.doneBout = 0;
  card.rec.BsType = 1;
  // Kind 3 has no entry of its own in this list: it is shown at index 2, and storing turns it into
  // 2 for good.
  card.rec.ToopType = 3;
  card.rules.newGroup = false;
  card.Fill();
  EXPECT_EQ(card.rules.state.Items(kSystem), (std::vector<std::string>{"积分编排制", "单循环制", "双循环制"}));
  EXPECT_EQ(card.rules.state.Sel(kTeamKind), 2);
  card.rules.StoreToRecord();
  EXPECT_EQ(card.rec.ToopType, 2);
}

TEST_F(MatchMethodRulesTest, OneGameHidesAndClearsTheMatchScoring) {
  Page p(MatchMethodRules::Form::Dialog);
  // Both values are set so that the page opens with match scoring on and its third row in view.
  p.rec.Multibureau = 1;
  p.rec.jusum = 1;
  p.Fill();
  EXPECT_TRUE(p.rules.state.Visible(kJusum));
  EXPECT_TRUE(p.rules.state.Checked(kJusum));
  EXPECT_TRUE(p.rules.state.Visible(1026));
  // The state does not link the two boxes, so both are set by hand before the handler runs, as a
  // pair of exclusive buttons would do.
  p.rules.state.Check(kOneGame, true);
  p.rules.state.Check(kTwoGames, false);
  p.rules.OnOneGame();
  EXPECT_FALSE(p.rules.state.Visible(kJusum));
  EXPECT_FALSE(p.rules.state.Checked(kJusum));
  for (int id : kRow3) EXPECT_FALSE(p.rules.state.Visible(id)) << id;
  // The hidden scoring box has to be cleared as well as hidden; otherwise storing would keep a
  // jusum that the user can no longer see.
  p.rules.StoreToRecord();
  EXPECT_EQ(p.rec.jusum, 0);
  EXPECT_EQ(p.rec.Multibureau, 0);
}

TEST_F(MatchMethodRulesTest, GameTypePresetsComeFromTheTable) {
  // Values above 1 are used on purpose. The colour display, TowOrder and bTowXh keep their numbers
  // 4, 2 and 3, while switches such as bTowHighXh=7 and bNullDn=9 arrive in the record as 1.
  prog_.Write("jfvip.ini",
              "[TYP5]\nbXhIco=4\nTowOrder=2\nbTowXh=3\nbTowHighXh=7\nbNullDn=9\nbOnly=1\nbUpXhys=5\n"
              "bArrangeLj=1\nbXhBalance=1\nbWaiverCp=2\nbArrangeLy=1\n");
  Page p(MatchMethodRules::Form::Dialog);
  // The table has no key for this field, so applying a preset must leave the 77 alone.
  p.rec.HighCHRound = 77;
  p.Fill();
  p.rules.state.Select(kGameType, 5);
  p.rules.ApplyGameTypePreset();
  // A reference, so the checks after the second preset see the changed record too.
  const MatchMethodRecord& r = p.rec;
  EXPECT_EQ(p.rules.state.Sel(kColourIcon), 4);
  EXPECT_EQ(r.TowOrder, 2);
  EXPECT_EQ(r.bTowXh, 3);
  EXPECT_EQ(r.bTowHighXh, 1);
  EXPECT_EQ(r.bNullDn, 1);
  EXPECT_EQ(r.bOnly, 1);
  EXPECT_EQ(r.bUpXhys, 1);
  EXPECT_EQ(r.bArrangeLj, 1);
  EXPECT_EQ(r.xhBalance, 1);
  EXPECT_EQ(r.bWaiverCp, 1);
  EXPECT_EQ(r.bArrangeLy, 1);
  EXPECT_EQ(r.HighCHRound, 77);

  // Without the table every preset is 0 and the colour display is the first.
  prog_.Write("jfvip.ini", "");
  p.rules.ApplyGameTypePreset();
  // One sum stands for ten fields. Each held a positive number after the first preset, so a value
  // left over would show.
  EXPECT_EQ(p.rules.state.Sel(kColourIcon), 0);
  EXPECT_EQ(r.TowOrder + r.bTowXh + r.bTowHighXh + r.bNullDn + r.bOnly + r.bUpXhys + r.bArrangeLj +
                r.xhBalance + r.bWaiverCp + r.bArrangeLy,
            0);
}

TEST_F(MatchMethodRulesTest, OptionDialogsGetAndReturnTheRecordsValues) {
  FakeDialogs dialogs;
  Page p(MatchMethodRules::Form::Dialog);
  p.rules.dialogs = &dialogs;
  p.rules.UpdateDialogButtons();
  // Of the three stored values only 50 is passed on unchanged; 0 and 201 lie outside the range and
  // reach the dialog as 1.
  for (int high : {0, 201, 50}) {
    SCOPED_TRACE(high);
    p.rec.HighCHRound = high;
    // Any nonzero number counts as set, so -1 must reach the dialog as true. The dialog returns
    // false, and the record then holds 0.
    p.rec.bNullDn = -1;
    // Reset in each round, so the values returned are only those set just below.
    dialogs.arrangeOut = {};
    dialogs.arrangeOut.bOnly = true;
    dialogs.arrangeOut.HighCHRound = 9;
    dialogs.arrangeOut.bArrangeLy = 2;
    p.rules.OnArrangeOptions();
    EXPECT_EQ(dialogs.arrangeIn.HighCHRound, high == 50 ? 50 : 1);
    EXPECT_TRUE(dialogs.arrangeIn.bNullDn);
    EXPECT_EQ(p.rec.HighCHRound, 9);
    EXPECT_EQ(p.rec.bOnly, 1);
    EXPECT_EQ(p.rec.bNullDn, 0);
    EXPECT_EQ(p.rec.bArrangeLy, 2);
  }
  dialogs.accept = false;
  // The dialog is refused this time, so the record keeps what the last accepted round wrote.
  p.rules.OnArrangeOptions();
  EXPECT_EQ(p.rec.HighCHRound, 9);

  dialogs.accept = true;
  dialogs.colourLayout = "0101";
  // The number of players is taken from the edit field as it stands, without storing the page
  // first.
  p.rules.state.SetText(kPlayers, "4");
  p.rules.OnCustomColours();
  EXPECT_EQ(dialogs.colourPlayers, 4);
  // sTrxh has two uses: here it holds the colour layout, while under the movement systems it holds
  // a section name.
  EXPECT_EQ(p.rec.sTrxh, "0101");
  p.rec.pkScore = 1;
  p.rules.OnCardDetails();
  EXPECT_EQ(dialogs.cardForm, 1);

  // Without installed dialogs the buttons are grey and do nothing.
  Page bare(MatchMethodRules::Form::Dialog);
  bare.Fill();
  for (int id : {kArrangeOptions, kCustomColours, kCardDetails}) EXPECT_FALSE(bare.rules.state.Enabled(id)) << id;
  // Called although the button is grey: the handler itself has to cope with having no dialogs and
  // leave the record alone.
  bare.rules.OnArrangeOptions();
  EXPECT_EQ(bare.rec.HighCHRound, 0);
}

TEST_F(MatchMethodRulesTest, RuleSetReplacesAllButTheGroupsOwnValues) {
  FakeDialogs dialogs;
  FakeSheet sheet;
  Page p(MatchMethodRules::Form::Wizard);
  p.rules.dialogs = &dialogs;
  p.rules.sheet = &sheet;
  // These five values are the group's side of the contest; the rule set below gives most of them
  // different ones, so it is clear which side won.
  p.rec.Bout = 9;
  p.rec.jusum = 1;
  p.rec.Multibureau = 1;
  p.rec.HighCHRound = 12;
  p.rec.bReScoreAll = 1;
  // A reference into the fake's rule set, so the assignments below prepare what the rule-set
  // dialog will hand over.
  MatchMethodRecord& m = dialogs.ruleSet.match;
  m.Bout = 3;
  m.jusum = 0;
  m.HighCHRound = 100;
  m.bReScoreAll = 0;
  m.BpType = 2;
  m.BsType = 1;
  m.ToopType = 1;
  m.iThs = 4;
  m.victory = 3;
  m.sTrxh = "0110";
  m.pkScore = 1;
  m.bWaiverCp = 1;
  p.Fill();
  p.rules.OnRuleSet();
  EXPECT_EQ(sheet.ruleSetsApplied, 1);
  // The rounds, the match scoring, HighCHRound and the rescore mark stay with the group: 9, 1, 12
  // and 1, against the rule set's 3, 0, 100 and 0.
  EXPECT_EQ(p.rec.Bout, 9);
  EXPECT_EQ(p.rec.jusum, 1);
  EXPECT_EQ(p.rec.HighCHRound, 12);
  EXPECT_EQ(p.rec.bReScoreAll, 1);
  // Everything from here on comes from the rule set, including the system, the team kind, the
  // players and the colour layout.
  EXPECT_EQ(p.rec.BpType, 2);
  EXPECT_EQ(p.rec.ToopType, 1);
  EXPECT_EQ(p.rec.iThs, 4);
  EXPECT_EQ(p.rec.victory, 3.0f);
  EXPECT_EQ(p.rec.sTrxh, "0110");
  EXPECT_EQ(p.rec.bWaiverCp, 1);
  // The page shows the rule set at once.
  EXPECT_EQ(p.rules.state.Sel(kSystem), 2);
  EXPECT_EQ(p.rules.state.Sel(kTeamKind), 1);
  EXPECT_EQ(p.rules.state.Text(kPlayers), "4");

  // Only the new-group wizard applies rule sets.
  sheet.kind = WizardKind::NewCompetition;
  p.rules.OnRuleSet();
  // The count is still 1, so the second call stopped before it applied anything to the sheet.
  EXPECT_EQ(sheet.ruleSetsApplied, 1);
}
