// The group editor on groups of each kind, driven by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "eventsetup/GoupDialog.h"
#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/OptionDialogs.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/RankingScheme.h"
#include "eventsetup/RuleSetStore.h"
#include "eventsetup/SeleGroup.h"
#include "eventsetup/Step3.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "test_support.h"
#include "help_captions.h"

namespace {

using Texts = std::vector<std::string>;

// Looks a control up by the object name that ControlName gives for its id. findChild answers null
// when no child of type W has that name, so a wrong id or a wrong W shows at the caller's first
// use of the pointer.
template <typename W = QWidget>
W* Ctl(QWidget* w, int id) {
  return w->findChild<W*>(QString::fromStdString(es::ControlName(id)));
}

void Click(QWidget* w, int id) { Ctl<QPushButton>(w, id)->click(); }

// A group as the data manager loads it: kind and system given, dates set.
void Shape(fGroup& g, short bpType, short bsType, short toopType) {
  g.id = 3;
  g.name = "甲组";
  g.Bout = 7;
  g.doneBout = -1;
  g.BpType = bpType;
  g.BsType = bsType;
  g.ToopType = toopType;
  g.iThs = 4;
  // The group runs from 1 to 3 May 2026, and both match dates below are set to its first day. The
  // refusing-page test relies on that start: 2 May lies past it, 1 May does not.
  g.StartTime.wYear = g.EndTime.wYear = 2026;
  g.StartTime.wMonth = g.EndTime.wMonth = 5;
  g.StartTime.wDay = 1;
  g.EndTime.wDay = 3;
  g.Match.StartTime = g.StartTime;
  g.Match.EndTime = g.StartTime;
}

// An open editor on one group. The record is declared before the dialog because the dialog is
// constructed with a reference to it; members are destroyed in reverse order, so the record also
// outlives the dialog.
struct Editor {
  GroupEditRecord rec;
  CGoupDialog dlg{nullptr, rec};
  explicit Editor(fGroup& g) {
    dlg.OnInitDialog(&g);
    // The window has to be shown, since isVisible on a page or on the dialog is false under an
    // unshown parent.
    dlg.show();
  }
  // Takes a page number constant, not a tab position. Tabs come and go with the group's kind, so
  // the same page can sit at different positions.
  QWidget* Page(int n) { return dlg.PageWidget(n); }
  QTabWidget* Tabs() { return Ctl<QTabWidget>(&dlg, CGoupDialog::kTabs); }
};

}  // namespace

TEST(GoupDialog, TabsFollowTheGroupsKind) {
  struct Case {
    const char* name;
    short bpType, bsType, toopType;
    Texts tabs;
  } cases[] = {
      {"fixed-board team", 0, 1, 1, {"基本信息", "比赛方法", "团体排名方法", "个人排名方法", "棋盘棋钟预设值"}},
      {"points individual", 0, 0, 0, {"基本信息", "比赛方法", "排名方法", "退赛方法", "棋盘棋钟预设值"}},
      {"members' total score", 0, 1, 0, {"基本信息", "比赛方法", "排名方法", "退赛方法", "团体排名方法", "棋盘棋钟预设值"}},
      {"round robin", 1, 0, 0, {"基本信息", "比赛方法", "排名方法", "棋盘棋钟预设值"}},
  };
  // Each case gets its own group and editor, so no tab set can be left over from the case before.
  // The dialog must open on the time and place page whatever the kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fGroup g;
    Shape(g, c.bpType, c.bsType, c.toopType);
    Editor e(g);
    EXPECT_EQ(e.dlg.Tabs().Texts(), c.tabs);
    EXPECT_EQ(e.dlg.Tabs().ShownPage(), CGoupDialog::kTimePlacePage);
    EXPECT_EQ(Ctl<QComboBox>(&e.dlg, CGoupDialog::kName)->currentText().toStdString(), "甲组");
  }
  // A fixed-board team ranks teams on page 3 and its members on page 6.
  fGroup g;
  // The first case's shape again: tab positions count from 0, so 2 is the team ranking and 3 the
  // individual ranking.
  Shape(g, 0, 1, 1);
  Editor e(g);
  e.Tabs()->setCurrentIndex(2);
  auto* teams = qobject_cast<CStep3*>(e.Page(CGoupDialog::kRankingPage));
  EXPECT_EQ(teams->Rules().toopType, 1);
  e.Tabs()->setCurrentIndex(3);
  auto* members = qobject_cast<CStep3*>(e.Page(CGoupDialog::kSecondRankingPage));
  // The group itself has ToopType 1, yet the second ranking page must work with 0, because it
  // ranks single players. Its rankContext of 2 tells it that they belong to a team event.
  EXPECT_EQ(members->Rules().toopType, 0);
  EXPECT_EQ(members->Rules().rankContext, 2);
}

TEST(GoupDialog, TheMatchPageRebuildsTheTabsAtOnce) {
  fGroup g;
  Shape(g, 0, 0, 0);
  Editor e(g);
  e.Tabs()->setCurrentIndex(1);
  QWidget* match = e.Page(CGoupDialog::kMatchPage);
  // setCurrentIndex emits the combo box's change signal, so the dialog reacts as it would to a
  // user's choice without any further call.
  Ctl<QComboBox>(match, es::mm::kSystem)->setCurrentIndex(1);  // round robin: no withdrawal
  EXPECT_EQ(e.dlg.Tabs().Texts(), (Texts{"基本信息", "比赛方法", "排名方法", "棋盘棋钟预设值"}));
  EXPECT_EQ(e.dlg.Tabs().ShownPage(), CGoupDialog::kMatchPage);
  // The pointer was taken before the tabs were rebuilt. The page must survive the rebuild and stay
  // on show, or the user would lose the page being edited.
  EXPECT_TRUE(match->isVisible());
  // The group started as individual, so one click sets the box, and the team ranking tab joins the
  // four tabs already there.
  Ctl<QCheckBox>(match, es::mm::kTeam)->click();
  EXPECT_EQ(e.dlg.Tabs().Texts(), (Texts{"基本信息", "比赛方法", "排名方法", "团体排名方法", "棋盘棋钟预设值"}));
  EXPECT_EQ(e.dlg.Tabs().ShownPage(), CGoupDialog::kMatchPage);

  // System position 4 reaches the ranking page as 5.
  Ctl<QComboBox>(match, es::mm::kSystem)->setCurrentIndex(4);
  e.Tabs()->setCurrentIndex(2);
  auto* ranking = qobject_cast<CStep3*>(e.Page(CGoupDialog::kRankingPage));
  EXPECT_EQ(ranking->Rules().bpType, 5);
  // isHidden asks about the control itself; a false isVisible could also come from a hidden
  // parent.
  EXPECT_TRUE(Ctl(ranking, es::rk::kSeparate)->isHidden());
}

TEST(GoupDialog, ARuleSetKeepsTheGroupsRoundsAndRankingStarts) {
  ASSERT_TRUE(pf::WriteFileAtomic(es::RuleSetStorePath(),
                                  "[ID0]\nTitle=三分制\nBpType=0\nBsType=0\nToopType=0\nfGhs=3\nfGhs_h=3\n"
                                  "iMaximal=2\nAutoExit=1\nAuExforfei=2\n"));
  fGroup g;
  Shape(g, 0, 0, 0);
  // Nine differs from the seven that Shape sets, and the two ranking starts differ from each
  // other, so a value that is lost or swapped shows up in the checks at the end.
  g.Bout = 9;
  g.RankStart = 3;
  g.RankStart1 = 4;
  g.Match.Berger_type = 1;
  Editor e(g);
  // The click below opens a modal dialog and returns only when that closes. The zero timer is
  // queued first, so its function runs inside the modal event loop, picks the rule set and presses
  // OK.
  QTimer::singleShot(0, [] {
    auto* scheme = qobject_cast<CRankingScheme*>(QApplication::activeModalWidget());
    ASSERT_NE(scheme, nullptr);
    auto* t = Ctl<QTableWidget>(scheme, CRankingScheme::kList);
    t->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Click(scheme, CRankingScheme::kOk);
  });
  Click(&e.dlg, CGoupDialog::kApplyRuleSet);
  // The page shows the rule set's fGhs of 3 straight away, before the editor's own OK writes
  // anything to the record.
  EXPECT_EQ(Ctl<QLineEdit>(e.Page(CGoupDialog::kMatchPage), es::mm::kVictory)->text().toStdString(), "3");
  Click(&e.dlg, CGoupDialog::kOk);
  ASSERT_EQ(e.dlg.result(), QDialog::Accepted);
  const NewGroupData& d = e.rec.data;
  EXPECT_FLOAT_EQ(d.match.victory, 3.0f);
  EXPECT_EQ(d.ranking.iMaximal, 2);
  EXPECT_EQ(d.step5.AuExforfei, 2);
  // From here on come the group's own values: 9 rounds, and RankStart 3 and RankStart1 4, which
  // land in the first and second ranking records.
  EXPECT_EQ(d.match.Bout, 9);
  EXPECT_EQ(d.ranking.RankStart, 3);
  EXPECT_EQ(d.ranking2.RankStart, 4);
  EXPECT_EQ(e.rec.name, "甲组");
}

TEST(GoupDialog, ARefusingPageKeepsTheEditorOpenOnIt) {
  auto ui = pf::test::Ui();
  fGroup g;
  Shape(g, 0, 0, 0);
  Editor e(g);
  // Starting on the last tab makes the return to the time and place page a real move, not just the
  // page the editor opened on.
  e.Tabs()->setCurrentIndex(e.Tabs()->count() - 1);
  // Registration ending after the match has started.
  Ctl<QDateEdit>(e.Page(CGoupDialog::kTimePlacePage), 1102)->setDate(QDate(2026, 5, 2));
  Click(&e.dlg, CGoupDialog::kOk);
  EXPECT_EQ(ui->LastText(), "报名结束日期不能大于比赛开始日期");
  EXPECT_TRUE(e.dlg.isVisible());
  EXPECT_EQ(e.dlg.Tabs().ShownPage(), CGoupDialog::kTimePlacePage);

  // A registration that ends on the start day itself is accepted; only a later day is refused.
  Ctl<QDateEdit>(e.Page(CGoupDialog::kTimePlacePage), 1102)->setDate(QDate(2026, 5, 1));
  Ctl<QComboBox>(&e.dlg, CGoupDialog::kName)->setEditText("乙组");
  Click(&e.dlg, CGoupDialog::kOk);
  EXPECT_EQ(e.dlg.result(), QDialog::Accepted);
  EXPECT_EQ(e.rec.name, "乙组");
}

// The editor's bye-points list holds copies of the group's records, and the
// bye-points dialog run again and again in one editor leaves no record
// behind: the sanitizer build reports any that leaked.
TEST(GoupDialog, TheByePointsListHoldsCopiesAndRunsAgainLeaveNothingBehind) {
  fGroup g;
  Shape(g, 0, 0, 0);
  BoutUpPoints a, b;
  a.Bout = 1;
  a.UpPoints = 0.5f;
  b.Bout = 2;
  b.UpPoints = 1.0f;
  g.UpPointsList.AddTail(&a);
  g.UpPointsList.AddTail(&b);
  {
    // The inner block ends the editor's life before the group's list is emptied and the two local
    // records go out of scope.
    Editor e(g);
    ASSERT_EQ(e.rec.upPoints.GetCount(), 2);
    EXPECT_NE(e.rec.upPoints.GetHead(), &a);
    EXPECT_FLOAT_EQ(e.rec.upPoints.GetHead()->UpPoints, 0.5f);
    // The first ranking record points at the editor's own list, so whatever the page changes there
    // is seen through rec.upPoints.
    EXPECT_EQ(e.rec.data.ranking.UpPoints, &e.rec.upPoints);
    EXPECT_EQ(e.rec.data.ranking2.UpPoints, nullptr);

    // The ranking page's button, twice, each time OK with round 1 changed.
    struct ByePoints : es::PageDialogs {
      float value = 0.0f;
      bool HasUpPoints() const override { return true; }
      // Runs the real points dialog without showing it: the new value goes into the first row's
      // second column, then accept makes it write to the list.
      bool UpPointsDialog(int rounds, CListEx<BoutUpPoints*>& list) override {
        CupPointsSet dlg(rounds, &list);
        dlg.List()->item(0, 1)->setText(QString::number(value));
        dlg.accept();
        return true;
      }
    } byePoints;
    CStep3* page = nullptr;
    // More than one ranking page can exist, so the right one is told by the record it edits.
    for (CStep3* s : e.dlg.findChildren<CStep3*>())
      if (s->Rules().record == &e.rec.data.ranking) page = s;
    ASSERT_NE(page, nullptr);
    page->Rules().dialogs = &byePoints;
    for (float v : {1.5f, 2.5f}) {
      byePoints.value = v;
      page->Rules().OnByeRounds();
      // Seven is the group's number of rounds. The two original records become seven on the first
      // run, and the second run must give seven again, not fourteen.
      ASSERT_EQ(e.rec.upPoints.GetCount(), 7);
      EXPECT_FLOAT_EQ(e.rec.upPoints.GetHead()->UpPoints, v);
    }
    // The group's own records are untouched until the facade saves.
    EXPECT_FLOAT_EQ(a.UpPoints, 0.5f);
    // What the facade does when the editor is cancelled: the editor's list goes.
    for (BoutUpPoints* p : e.rec.upPoints) delete p;
    // The loop above frees the records, but the list still holds their addresses until it is
    // emptied.
    e.rec.upPoints.RemoveAll();
  }
  // The records a and b are locals declared after the group, so they are destroyed before it. The
  // list is emptied without deleting them, and the group is not left holding dead addresses.
  g.UpPointsList.RemoveAll();
}

// Its help topic quotes the captions this window has, in both languages.
TEST(GoupDialog, ItsHelpTopicQuotesItsControls) {
  fGroup g;
  Shape(g, 0, 0, 0);
  GroupEditRecord rec;
  size_t quoted = 0;
  // The helper is given a function that builds the window rather than a finished window, so it can
  // make one whenever it needs it.
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      100000003,
      [&] {
        auto dlg = std::make_unique<CGoupDialog>(nullptr, rec);
        dlg->OnInitDialog(&g);
        return dlg;
      },
      &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // Without a lower bound, a topic that quotes nothing would pass, since nothing could then be
  // missing.
  EXPECT_GE(quoted, 2u);
}

// The group manager's help topic quotes the captions the manager has.
TEST(GroupManagerHelp, ItsHelpTopicQuotesItsControls) {
  size_t quoted = 0;
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      100000002, [] { return std::make_unique<es::CSeleGroup>(nullptr); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // The same guard as for the editor, with a higher bound of ten captions.
  EXPECT_GE(quoted, 10u);
}
