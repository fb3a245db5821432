// The recalculation and team-calculation dialogs on the records the settings
// facade hands them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTabWidget>

#include "eventsetup/GroupPages.h"
#include "eventsetup/SetResults.h"
#include "eventsetup/Step3.h"
#include "wizard_support.h"
#include "help_captions.h"

using namespace wt;

TEST(SetResults, TabsFollowTheGroup) {
  // A team group gets a second tab for its members' ranking. The Howell row has the same team type
  // 1, but its BpType 6 leaves it with one tab.
  struct Case {
    const char* name;
    short toopType, bpType;
    std::vector<std::string> tabs;
  } cases[] = {
      {"points individual", 0, 0, {"排名方法"}},
      {"fixed-board team", 1, 0, {"排名方法", "个人排名方法"}},
      {"Howell", 1, 6, {"排名方法"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecalcRecord rec;
    rec.ranking.rounds = 7;
    rec.ToopType = c.toopType;
    rec.BpType = c.bpType;
    CSetResults dlg(rec);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "重新计算成绩");
    EXPECT_EQ(dlg.Tabs().Texts(), c.tabs);
    EXPECT_EQ(dlg.Tabs().ShownPage(), CSetResults::kRankingPage);
    if (c.tabs.size() == 2) {
      auto* members = qobject_cast<CStep3*>(dlg.Tabs().Page(CSetResults::kMemberRankingPage));
      ASSERT_NE(members, nullptr);
      EXPECT_EQ(members->Rules().rankContext, 2);
      // The record says team type 1, yet the members' page works with 0, since it ranks
      // individuals.
      EXPECT_EQ(members->Rules().toopType, 0);
    }
  }
}

TEST(SetResults, OkStoresThePagesAndTheFlagCancelStoresNothing) {
  // The same edits are made in both runs and only the closing button differs, so each value must
  // end up changed after OK and untouched after Cancel.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    RecalcRecord rec;
    rec.ranking.rounds = 7;
    // Both flags start at 1 and the boxes are unticked below, so a stored page reads 0 and an
    // unstored one still 1.
    rec.ranking.bPtf = 1;
    rec.ranking2.bPtf = 1;
    rec.ToopType = 1;
    CSetResults dlg(rec);
    dlg.show();
    for (int page : {CSetResults::kRankingPage, CSetResults::kMemberRankingPage})
      Ctl<QCheckBox>(dlg.Tabs().Page(page), es::rk::kUseMethods)->setChecked(false);
    Ctl<QCheckBox>(&dlg, CSetResults::kAllRounds)->setChecked(true);
    Click(&dlg, ok ? CSetResults::kOk : CSetResults::kCancel);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(rec.allRounds, ok ? 1 : 0);
    EXPECT_EQ(rec.ranking.bPtf, ok ? 0 : 1);
    EXPECT_EQ(rec.ranking2.bPtf, ok ? 0 : 1);
    // Holds after Cancel as well: the ranking block points at the record's own list of bye points,
    // so the record must outlive the dialog.
    EXPECT_EQ(rec.ranking.UpPoints, &rec.upPoints);
  }
}

TEST(SetTroopResults, OneGroupAndTheWholeCompetition) {
  // Lives outside the loop because the record keeps only a pointer to it. It is handed over for
  // the whole competition and left out for a single group.
  fGroup a;
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "competition" : "group");
    TeamRankingRecord rec;
    // Starts at 0 so that the click on 1037 makes a visible change, to 1.
    rec.step4.bTmcType = 0;
    rec.step4.iThs = 3;
    rec.wholeCompetition = whole;
    rec.step4.multiGroup = whole ? 1 : 0;
    rec.groups = whole ? &a : nullptr;
    CSetTroopResults dlg(rec);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "团队计算方式");
    QWidget* page = dlg.Page();
    EXPECT_EQ(Ctl<QAbstractButton>(page, 1203)->isEnabled(), whole);  // counted players per group
    Click(page, 1037);  // by place
    Click(&dlg, CSetTroopResults::kOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rec.step4.bTmcType, 1);
  }
}

// Its help topic quotes the captions this window has, in both languages.
TEST(SetResults, ItsHelpTopicQuotesItsControls) {
  RecalcRecord rec;
  rec.ranking.rounds = 7;
  // The team type brings the second tab, so the captions of the members' page can be found too.
  rec.ToopType = 1;
  size_t quoted = 0;
  // The helper gets a function that builds the dialog, not a finished one, so it can make the
  // window itself.
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      100000005, [&] { return std::make_unique<CSetResults>(rec); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // Without this lower limit, a topic that quotes nothing would pass, because nothing would be
  // missing.
  EXPECT_GE(quoted, 6u);
}

// The team counting topic quotes the captions its window has.
TEST(SetTroopResults, ItsHelpTopicQuotesItsControls) {
  fGroup a;
  TeamRankingRecord rec;
  rec.wholeCompetition = true;
  // Set together with wholeCompetition and groups, as in the competition case above, so that the
  // window is the one for several groups.
  rec.step4.multiGroup = 1;
  rec.groups = &a;
  size_t quoted = 0;
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      100000007, [&] { return std::make_unique<CSetTroopResults>(rec); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  EXPECT_GE(quoted, 2u);
}
