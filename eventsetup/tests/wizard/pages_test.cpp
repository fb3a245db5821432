// The basic-information, team-ranking, withdrawal and time-and-place pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include "eventsetup/GroupPages.h"
#include "eventsetup/NewCompete.h"
#include "wizard_support.h"

using namespace wt;

namespace {

// Stands in for the wizard, so that one page can be driven alone. It keeps the caption and buttons
// a page sets, for the tests to read, and ignores requests to hand over ranking values or change
// the page.
class FakeSheet : public es::WizardSheet {
 public:
  es::WizardKind kind = es::WizardKind::NewCompetition;
  // flags works both ways: a test sets it to choose which pages follow, and a page may change it
  // through SetFollowPageFlags.
  int flags = 0, buttons = 0;
  std::string caption;
  es::WizardKind Kind() const override { return kind; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetWizardButtons(int b) override { buttons = b; }
  int FollowPageFlags() const override { return flags; }
  void SetFollowPageFlags(int f) override { flags = f; }
  void HandOverRanking(int, int, int, int) override {}
  void SetActivePage(int) override {}
};

// The page shown in a window of its own, so that focus can be checked.
void ShowActive(QWidget* page) {
  page->show();
  // Focus belongs to the active window, and activation arrives as an event. Without
  // processEvents() the focus checks could run before the window has become active.
  page->activateWindow();
  QApplication::processEvents();
}

bool Focused(QWidget* page, int id) { return QApplication::focusWidget() == Ctl(page, id); }

// ---------------------------------------------------------------- basic page

class BasicPage : public ::testing::Test {
 protected:
  // The order matters: the rule-set file must exist, and the sheet and record must be attached,
  // before OnInitDialog fills the page. The four entries are typed last, so each test starts from
  // a page that Next accepts.
  void SetUp() override {
    pf::test::Ui()->Clear();
    WriteData("RankinSchem.ini",
              "[Default]\nid=0\n[ID0]\nTitle=fixture\nBpType=2\nfGhh=1.5\nAuExforfei=3\n");
    page.SetSheet(&sheet);
    page.SetRecord(&data);
    data.match.Bout = 7;
    page.OnInitDialog();
    ShowActive(&page);
    Type(&page, 1011, "杯赛");
    Type(&page, 1044, "主办");
    Type(&page, 1017, "张三");
    Type(&page, 1238, "123");
  }
  void TearDown() override { RemoveData("RankinSchem.ini"); }
  // page is declared last and is therefore destroyed first, while the sheet and the record it was
  // given still exist.
  FakeSheet sheet;
  NewCompeteData data;
  CNew_Step1 page;
};

TEST_F(BasicPage, EachMissingEntryIsRefusedWithItsMessageAndFocus) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {1011, "   ", "请输入赛事名称"},
      {1044, "", "请输入主办机构名称"},
      {1017, " ", "请输入联系人"},
      {1238, "", "请输入联系电话"},
  };
  // One entry at a time is spoilt and then restored while the other three stay valid, so the
  // message and the focus can only belong to the entry under test.
  for (const Case& c : cases) {
    std::string before = Text(&page, c.id);
    Type(&page, c.id, c.text);
    pf::test::Ui()->Clear();
    EXPECT_FALSE(page.OnWizardNext()) << c.message;
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message);
    EXPECT_TRUE(Focused(&page, c.id)) << c.message;
    // A refused Next stores nothing, not even the entries that were valid.
    EXPECT_TRUE(data.step1.title.empty());
    Type(&page, c.id, before);
  }
  EXPECT_TRUE(page.OnWizardNext());
  EXPECT_EQ(data.step1.title, "杯赛");
}

TEST_F(BasicPage, TheChosenRuleSetFillsTheBlocksWithItsDefaults) {
  // Set to 0 so that the 1 expected below must come from the rule set. The fixture has no such
  // key, so this also shows that a missing key writes its default over the old value.
  data.match.bTowHighXh = 0;
  ASSERT_TRUE(page.OnWizardNext());
  EXPECT_EQ(data.match.BpType, 2);
  EXPECT_EQ(data.match.Bout, 7);  // the group's rounds are not part of a rule set
  EXPECT_EQ(data.match.bTowHighXh, 1);
  EXPECT_FLOAT_EQ(data.match.victory, 2.0f);
  // The fixture's fGhh=1.5 is the points for a draw, while victory has no key and takes its
  // default 2.
  EXPECT_FLOAT_EQ(data.match.deuce, 1.5f);
  EXPECT_EQ(data.step4.iThs, 3);
  EXPECT_EQ(data.step5.AuExforfei, 3);
  EXPECT_EQ(data.ranking.RankStart, 1);
}

TEST_F(BasicPage, WithoutARuleSetNextStaysSilently) {
  // The file still names rule set 0 as the default but has no [ID0] section, so the page has
  // nothing to offer once OnInitDialog reads it again.
  WriteData("RankinSchem.ini", "[Default]\nid=0\n");
  page.OnInitDialog();
  // The entries are typed again so that the absent rule set is the only thing left to stop Next.
  Type(&page, 1011, "杯赛");
  Type(&page, 1044, "主办");
  Type(&page, 1017, "张三");
  Type(&page, 1238, "123");
  pf::test::Ui()->Clear();
  EXPECT_FALSE(page.OnWizardNext());
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// ---------------------------------------------------------- team ranking page

TEST(TeamRankPage, LabelsCountsAndBack) {
  FakeSheet sheet;
  MatchMethodRecord match;
  Step4Data block;
  CNew_Step4 page;
  // The page also gets the match record and looks at it on each OnSetActive, which is why the test
  // changes match and then activates the page again.
  page.SetSheet(&sheet, &match);
  page.SetRecord(&block);

  match.BpType = 6;
  page.OnSetActive();
  EXPECT_EQ(Ctl<QLabel>(&page, 1398)->text().toStdString(), "俱乐部名次计算方式");
  EXPECT_FALSE(Shown(&page, 1167));
  EXPECT_EQ(sheet.caption, "新建赛事-团体排名方法");
  // With no flags set this is the last page and offers Finish. With the member-ranking flag,
  // further down, it offers Next instead.
  EXPECT_EQ(sheet.buttons, es::kWizBack | es::kWizFinish);

  match.BpType = 0;
  match.ToopType = 0;
  sheet.flags = es::kFollowMemberRanking;
  page.OnSetActive();
  EXPECT_EQ(Ctl<QLabel>(&page, 1398)->text().toStdString(), "团队名次计算方式");
  EXPECT_TRUE(Shown(&page, 1167));
  EXPECT_EQ(sheet.buttons, es::kWizBack | es::kWizNext);
  // The multi-group controls stay hidden in a wizard.
  for (int id : {1135, 1259, 1260, 1203}) EXPECT_FALSE(Shown(&page, id)) << id;

  EXPECT_TRUE(Shown(&page, 1106));
  EXPECT_FALSE(Shown(&page, 1165));
  // Control 1167 swaps two inputs: index 1 shows 1165 in place of 1106, and index 0 swaps them
  // back.
  Choose(&page, 1167, 1);  // 男女分别
  EXPECT_TRUE(Shown(&page, 1165));
  EXPECT_FALSE(Shown(&page, 1106));
  Choose(&page, 1167, 0);
  EXPECT_FALSE(Shown(&page, 1165));
  EXPECT_TRUE(Shown(&page, 1106));

  // Text that is no number, or none at all, is stored as 0 and does not stop Next.
  Type(&page, 1039, "abc");
  Type(&page, 1165, "");
  Click(&page, 1133);
  ASSERT_TRUE(page.OnWizardNext());
  EXPECT_EQ(block.iThs, 0);
  EXPECT_EQ(block.iThs1, 0);
  EXPECT_EQ(block.bTmcType, 2);

  sheet.flags = es::kFollowTeamRanking;
  // Back returns the id of the page to go to: 3, the ranking page, or 4 when the withdrawal page
  // is in use.
  EXPECT_EQ(page.OnWizardBack(), 3);
  sheet.flags = es::kFollowTeamRanking | es::kFollowWithdrawal;
  EXPECT_EQ(page.OnWizardBack(), 4);
}

TEST(TeamRankPage, BackInTheRealWizardSkipsAnUnusedWithdrawalPage) {
  // The last argument opens the wizard on page 3. The flags must be set before next(), which then
  // goes straight to 5, and back() has to land on 3 and not on the unused 4.
  CNewCompete_Sheet sheet(nullptr, std::string("x"), nullptr, 3);
  sheet.SetFollowPageFlags(es::kFollowTeamRanking);
  sheet.show();
  ASSERT_EQ(sheet.currentId(), 3);
  sheet.next();
  ASSERT_EQ(sheet.currentId(), 5);
  sheet.back();
  EXPECT_EQ(sheet.currentId(), 3);
}

// ------------------------------------------------------------ withdrawal page

int Column(QWidget* page, int id) {
  // The page must be laid out by a QGridLayout, as the cast gives null for another layout. Only
  // the column is returned; the row and the spans are read because getItemPosition asks for them.
  auto* grid = qobject_cast<QGridLayout*>(page->layout());
  int row, col, rs, cs;
  grid->getItemPosition(grid->indexOf(Ctl(page, id)), &row, &col, &rs, &cs);
  return col;
}

TEST(WithdrawalPage, RangesBoundsAndFlow) {
  pf::test::Ui()->Clear();
  FakeSheet sheet;
  Step5Data block;
  block.AuExBoutScore = 1.5f;
  block.AuExBoutScore1 = 2.0f;
  CNew_Step5 page;
  page.SetSheet(&sheet, 4);
  page.SetRecord(&block);
  page.OnSetActive();
  ShowActive(&page);
  EXPECT_EQ(Text(&page, 1105), "1.5");
  EXPECT_EQ(Text(&page, 1017), "2.0");
  EXPECT_EQ(sheet.buttons, es::kWizBack | es::kWizFinish);

  EXPECT_FALSE(Shown(&page, 1017));
  // Control 1405 sits further left while the upper bound 1017 is hidden. It moves to the column
  // right after 1017 when the range is chosen, and must come back to this column afterwards.
  const int hiddenCol = Column(&page, 1405);
  Choose(&page, 1104, 3);  // 超出
  EXPECT_TRUE(Shown(&page, 1017));
  EXPECT_EQ(Column(&page, 1405), Column(&page, 1017) + 1);
  EXPECT_GT(Column(&page, 1405), hiddenCol);
  Choose(&page, 1104, 0);
  EXPECT_FALSE(Shown(&page, 1017));
  EXPECT_EQ(Column(&page, 1405), hiddenCol);

  // 31 is one past the range. The answer -1 keeps the wizard on the page, and the record keeps its
  // 0. The 30 typed next is the highest value accepted.
  Type(&page, 1102, "31");
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_EQ(pf::test::Ui()->LastText(), "请输入一个介于 0 和 30 之间的整数。");
  EXPECT_TRUE(Focused(&page, 1102));
  EXPECT_EQ(block.AuExforfei, 0);

  Type(&page, 1102, "30");
  Type(&page, 1105, "2.25");
  sheet.flags = es::kFollowMemberRanking;
  // Next answers with a page id: 6 for member ranking alone, but 5 once team ranking is flagged
  // too, as that page comes first.
  EXPECT_EQ(page.OnWizardNext(), 6);
  EXPECT_EQ(block.AuExforfei, 30);
  EXPECT_FLOAT_EQ(block.AuExBoutScore, 2.25f);
  sheet.flags = es::kFollowMemberRanking | es::kFollowTeamRanking;
  EXPECT_EQ(page.OnWizardNext(), 5);
}

// -------------------------------------------------------- time and place page

TEST(TimePlacePage, DateText) {
  // The second date drops what it shares with the first: the year when the years agree, the month
  // as well when both agree. Equal dates give a single date, and a change of year keeps
  // everything.
  struct Case {
    YmdDate a, b;
    const char* want;
  } cases[] = {
      {{2025, 5, 1}, {2025, 5, 3}, "2025年05月01日-03日"},
      {{2025, 5, 1}, {2025, 6, 3}, "2025年05月01日-06月03日"},
      {{2025, 5, 3}, {2025, 6, 3}, "2025年05月03日-06月03日"},
      {{2025, 12, 31}, {2026, 12, 31}, "2025年12月31日-2026年12月31日"},
      {{2025, 5, 1}, {2025, 5, 1}, "2025年05月01日"},
  };
  for (const Case& c : cases) EXPECT_EQ(CTimePlacePage::DateText(c.a, c.b), c.want);
}

TEST(TimePlacePage, ChecksAndStoredValues) {
  // The region files must be in place before the page is activated, because the names are looked
  // up by the ids in the block.
  WriteRegions();
  pf::test::Ui()->Clear();
  FakeSheet sheet;
  Step6Data block;
  block.matchStart = {2025, 5, 1};
  block.matchEnd = {2025, 5, 3};
  block.regStart = {2025, 4, 1};
  // Registration ends on 2 May, a day after the match starts on 1 May, so the first Next must
  // refuse it.
  block.regEnd = {2025, 5, 2};
  block.province_id = 12;
  block.city_id = 101;
  block.county_id = 1002;
  CNew_Step6 page;
  page.SetSheet(&sheet);
  page.SetRecord(&block);
  page.OnSetActive();
  EXPECT_EQ(Ctl<QComboBox>(&page, 1209)->currentText().toStdString(), "西城区");
  EXPECT_EQ(Ctl<QComboBox>(&page, 1208)->count(), 1);  // 天津's city is not offered

  // Changing a match date rebuilds the report text.
  Ctl<QDateEdit>(&page, 1099)->setDate(QDate(2025, 6, 3));
  EXPECT_EQ(Text(&page, 1100), "2025年05月01日-06月03日");
  // Puts the match end back, so that the refusal below is about the registration date alone and
  // the stored text ends in 03日.
  Ctl<QDateEdit>(&page, 1099)->setDate(QDate(2025, 5, 3));

  EXPECT_FALSE(page.OnWizardNext());
  EXPECT_EQ(pf::test::Ui()->LastText(), "报名结束日期不能大于比赛开始日期");
  EXPECT_EQ(block.regEnd.day, 2);

  Ctl<QDateEdit>(&page, 1102)->setDate(QDate(2025, 5, 1));  // ends on the first day
  Type(&page, 1016, "   ");
  ASSERT_TRUE(page.OnWizardNext());
  // A place made of blanks only is stored as a single blank.
  EXPECT_EQ(block.add, " ");
  EXPECT_EQ(block.regEnd.day, 1);
  EXPECT_EQ(block.time, "2025年05月01日-03日");
  EXPECT_EQ(block.county_Txt, "西城区");
  EXPECT_EQ(block.county_id, 1002);
}

TEST(TimePlacePage, GroupModeAsksForAName) {
  pf::test::Ui()->Clear();
  FakeSheet sheet;
  // The kind changes the caption to the new-group one, and SetMode(0) below swaps the province
  // list for the group name.
  sheet.kind = es::WizardKind::NewGroup;
  Step6Data block;
  CNew_Step6 page;
  page.SetSheet(&sheet);
  page.SetMode(0);
  page.SetRecord(&block);
  page.OnSetActive();
  EXPECT_EQ(sheet.caption, "新建组别-基本信息");
  EXPECT_FALSE(Shown(&page, 1207));
  EXPECT_TRUE(Shown(&page, 1048));
  EXPECT_FALSE(page.OnWizardNext());
  EXPECT_EQ(pf::test::Ui()->LastText(), "组别名称不能为空");
  // The blanks around the name are trimmed before it is checked and returned.
  Ctl<QComboBox>(&page, 1048)->setEditText("  女子组 ");
  EXPECT_TRUE(page.OnWizardNext());
  EXPECT_EQ(page.GroupName(), "女子组");
}

}  // namespace
