// The new-group wizard: from a template group and from the defaults, its
// page flow and its Cancel question.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWizard>
#include <memory>

#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/NewGoupSheet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "wizard_support.h"

using namespace wt;

namespace {

// A template group with settings off their defaults, regions and bye points.
std::unique_ptr<fGroup> Template() {
  // The group is built in plain memory, and each value that a test reads back differs from the
  // wizard's own default. Bout is 9 where the default is 7, and victory is 3 where it is 2, so a
  // match proves the value came from the template.
  auto g = std::make_unique<fGroup>();
  g->id = 5;
  g->name = "甲组";
  g->Bout = 9;
  g->doneBout = 4;  // started: the new group must not be
  g->BpType = 0;
  g->BsType = 1;
  g->victory = g->victory_h = 3;
  // iMaximal and iMaximal1 feed different blocks: the 2 comes back in ranking.iMaximal and the 3
  // in ranking2.iMaximal. Keep them unequal, or a swap of the two would go unnoticed.
  g->iMaximal = 2;
  g->sPtfFormat = "1;0;";
  g->iMaximal1 = 3;
  g->RankStart1 = 2;
  g->AutoExit = 1;
  g->AuExforfei = 2;
  g->bChampion = 1;
  g->iThs = 4;
  g->time = "五月";
  // The fourth number of these dates is the day and the third is left at 0. Match.EndTime {2026,
  // 4, 0, 30} below comes back as step6.regEnd.day 30.
  g->StartTime = {2026, 5, 0, 1};
  g->EndTime = {2026, 5, 0, 3};
  g->Match.StartTime = {2026, 4, 0, 20};
  g->Match.EndTime = {2026, 4, 0, 30};
  g->Match.province_Txt = "北京";
  g->Match.province_id = 12;
  g->Match.city_Txt = "北京市";
  g->Match.city_id = 101;
  g->Match.TPT = 2;
  g->Match.MinIRating = 1600;
  g->Match.pkScore = 1;
  g->Match.HighCHRound = 5;
  // Three rounds get 0.5, 1.0 and 1.5 points. Their sum is exactly 3.0, which the template test
  // checks at its end.
  for (int r = 1; r <= 3; ++r) {
    // The list holds bare pointers, so these records live until FreeTemplate deletes them.
    auto* p = new BoutUpPoints;
    p->Group = 5;
    p->Bout = static_cast<unsigned char>(r);
    p->UpPoints = 0.5f * static_cast<float>(r);
    g->UpPointsList.AddTail(p);
  }
  return g;
}

// Deletes the bye points first, then empties the list, so the group is never destroyed while its
// list holds dead pointers. The caller's pointer is null afterwards.
void FreeTemplate(std::unique_ptr<fGroup>& g) {
  for (BoutUpPoints* p : g->UpPointsList) delete p;
  g->UpPointsList.RemoveAll();
  g.reset();
}

}  // namespace

// The lifetimes are the point here: rec is declared outside the inner block, the sheet dies at the
// end of that block, the template is freed next, and only then are the bye points read.
TEST(NewGoupSheet, AGroupFromATemplateKeepsItsByePointsAfterTheTemplateGoes) {
  CMainDataSever dm;
  auto tpl = Template();
  GroupEditRecord rec;
  {
    CNewGoupSheet sheet(&dm, "创建新组", tpl.get());
    sheet.show();
    // A reference to the sheet's live record, valid only inside this block. What must last is
    // copied into rec before the sheet goes.
    const NewGroupData& d = sheet.Data();
    EXPECT_EQ(d.match.Bout, 9);
    // The template had played 4 rounds; the new group starts at -1, the value for no round yet.
    EXPECT_EQ(d.match.doneBout, -1);
    EXPECT_EQ(d.match.BsType, 1);
    EXPECT_FLOAT_EQ(d.match.victory, 3.0f);
    EXPECT_EQ(d.match.HighCHRound, 5);
    // Only the first ranking block takes the template's 9 rounds; ranking2.rounds stays 0. TPT
    // goes the other way, with 0 here and the template's 2 in ranking2.
    EXPECT_EQ(d.ranking.rounds, 9);
    EXPECT_EQ(d.ranking.iMaximal, 2);
    EXPECT_EQ(d.ranking.TPT, 0);
    EXPECT_EQ(d.ranking2.TPT, 2);
    EXPECT_EQ(d.ranking2.iMaximal, 3);
    EXPECT_EQ(d.ranking2.rounds, 0);
    EXPECT_FLOAT_EQ(d.ranking2.MinIRating, 1600.0f);
    EXPECT_EQ(d.step5.AuExforfei, 2);
    EXPECT_EQ(d.step4.bChampion, 1);
    EXPECT_EQ(d.step6.province_id, 12);
    EXPECT_EQ(d.step6.city_Txt, "北京市");
    EXPECT_EQ(d.step6.regEnd.day, 30);
    ASSERT_EQ(sheet.UpPoints().GetCount(), 3u);
    // The ranking block points at the sheet's own list instead of holding one, so this pointer is
    // good only as long as the sheet lives.
    EXPECT_EQ(d.ranking.UpPoints, &sheet.UpPoints());
    EXPECT_NE(sheet.UpPoints().GetHead(), tpl->UpPointsList.GetHead());  // copies, not the template's records

    EXPECT_EQ(sheet.windowTitle().toStdString(), "新建组别-基本信息");
    QWidget* p0 = sheet.PageWidget(CNewGoupSheet::kTimePlace);
    EXPECT_TRUE(Shown(p0, 1048));
    EXPECT_FALSE(Shown(p0, 1207));
    // The first page refuses an empty group name, so without this entry next() would never leave
    // it.
    Ctl<QComboBox>(p0, 1048)->setEditText("乙组");
    // nextId() is -1 on the last page. The guard ends the loop after eight tries if a page refuses
    // to advance, so a failure shows up as a wrong result and not as a hang.
    for (int guard = 0; guard < 8 && sheet.nextId() != -1; ++guard) sheet.next();
    sheet.button(QWizard::FinishButton)->click();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GroupName(), "乙组");
    rec.data = sheet.Data();
    // Hands the records over to rec, which must happen while the sheet still exists. From here on
    // the test owns them and deletes them itself.
    sheet.TakeUpPoints(rec.upPoints);
  }
  FreeTemplate(tpl);
  // The new group's bye points outlive both the sheet and the template.
  ASSERT_EQ(rec.upPoints.GetCount(), 3u);
  float sum = 0;
  for (BoutUpPoints* p : rec.upPoints) sum += p->UpPoints;
  EXPECT_FLOAT_EQ(sum, 3.0f);
  for (BoutUpPoints* p : rec.upPoints) delete p;
  rec.upPoints.RemoveAll();
}

TEST(NewGoupSheet, DefaultsWithoutATemplate) {
  CMainDataSever dm;
  CNewGoupSheet sheet(&dm, "创建新组");
  const NewGroupData& d = sheet.Data();
  const MatchMethodRecord& m = d.match;
  EXPECT_EQ(m.Bout, 7);
  EXPECT_EQ(m.doneBout, -1);
  EXPECT_EQ(m.iThs, 2);
  EXPECT_EQ(m.bTmcType, 1);
  EXPECT_EQ(m.eventType, 1);
  EXPECT_EQ(m.BpType + m.BsType + m.ToopType, 0);
  const float points[] = {m.victory, m.deuce, m.fail, m.victory_h, m.deuce_h, m.fail_h,
                          m.victory_c, m.deuce_c, m.fail_c};
  // Win, draw and loss give 2, 1 and 0, the same three values for the plain, the _h and the _c
  // fields.
  const float want[] = {2, 1, 0, 2, 1, 0, 2, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(points[i], want[i]) << i;
  for (const RankingMethodRecord* r : {&d.ranking, &d.ranking2}) {
    EXPECT_EQ(r->iMaximal, 1);
    EXPECT_EQ(r->iMinimum, 1);
    EXPECT_EQ(r->RankStart, 1);
    EXPECT_TRUE(r->sPtfFormat.empty());
  }
  // The ranking block repeats the default of 7 rounds from match.Bout.
  EXPECT_EQ(d.ranking.rounds, 7);
  EXPECT_EQ(d.ranking2.UpPoints, nullptr);
  EXPECT_EQ(d.step5.AutoExit + d.step5.AuExforfei + d.step5.AuExBout, 0);
  EXPECT_EQ(sheet.UpPoints().GetCount(), 0u);
}

TEST(NewGoupSheet, PageFlowFollowsTheFlags) {
  using S = CNewGoupSheet;
  // The flags add up: 1 asks for the withdrawal page, 2 for team ranking, 4 for second ranking.
  // The nearest following page whose bit is set comes next, and -1 ends the wizard. From
  // withdrawal, 5 is 1 + 4, so team ranking is skipped.
  struct Case {
    int from, flags, next;
  } cases[] = {
      {S::kTimePlace, 0, S::kMatch},          {S::kMatch, 7, S::kRanking},
      {S::kRanking, 0, -1},                   {S::kRanking, 1, S::kWithdrawal},
      {S::kRanking, 2, S::kTeamRanking},      {S::kRanking, 4, S::kSecondRanking},
      {S::kWithdrawal, 1, -1},                {S::kWithdrawal, 3, S::kTeamRanking},
      {S::kWithdrawal, 5, S::kSecondRanking}, {S::kTeamRanking, 2, -1},
      {S::kTeamRanking, 6, S::kSecondRanking}, {S::kSecondRanking, 7, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(S::NextPage(c.from, c.flags), c.next) << c.from << "/" << c.flags;
  // These ids are one lower than those of the new-competition wizard, where the same three pages
  // are 4, 5 and 6.
  EXPECT_EQ(S::kWithdrawal, 3);
  EXPECT_EQ(S::kTeamRanking, 4);
  EXPECT_EQ(S::kSecondRanking, 5);

  // A points individual group walks match, ranking and withdrawal.
  CMainDataSever dm;
  CNewGoupSheet sheet(&dm, "创建新组");
  sheet.show();
  Ctl<QComboBox>(sheet.PageWidget(S::kTimePlace), 1048)->setEditText("丙组");
  // The starting page is recorded first, so three steps give four entries. A refused next() would
  // record the same id twice and fail the comparison.
  std::vector<int> walked{sheet.currentId()};
  for (int guard = 0; guard < 8 && sheet.nextId() != -1; ++guard) {
    sheet.next();
    walked.push_back(sheet.currentId());
  }
  EXPECT_EQ(walked, (std::vector<int>{S::kTimePlace, S::kMatch, S::kRanking, S::kWithdrawal}));
}

TEST(NewGoupSheet, CancelAsksAndNoStaysOnThePage) {
  auto ui = pf::test::Ui();
  CMainDataSever dm;
  CNewGoupSheet sheet(&dm, "创建新组");
  sheet.show();
  Ctl<QComboBox>(sheet.PageWidget(CNewGoupSheet::kTimePlace), 1048)->setEditText("丙组");
  // Leaves the first page, so that staying on the page can be told apart from a return to the
  // start.
  sheet.next();
  ASSERT_EQ(sheet.currentId(), CNewGoupSheet::kMatch);
  // The answer has to be set before the click, because the question is asked and answered inside
  // it.
  ui->SetNextAnswer(IDNO);
  sheet.button(QWizard::CancelButton)->click();
  ASSERT_EQ(ui->Count(), 1u);
  EXPECT_EQ(ui->Messages().back().text, "是否终止本次新建组别向导");
  EXPECT_EQ(ui->Messages().back().caption, "终止新建组别");
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.currentId(), CNewGoupSheet::kMatch);
  ui->SetNextAnswer(IDYES);
  sheet.close();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

// A new group's team method: without a template its game type's own (go
// adds up total scores, other games places); from a template the method the
// template stores, until another game type is chosen; a fixed-board
// template's stored value is its side rule, so its game type's method.
TEST(NewGoupSheet, TheTeamMethodIsTheTemplatesOrTheGameTypesOwn) {
  // The values serve both as the template's eventType and as the index chosen in control 1213.
  enum { kXiangqi = 0, kGo = 1, kBridge = 6 };
  struct Case {
    const char* name;
    int templateGame;    // -2: no template
    short templateKind;  // the template's ToopType
    int chosenGame;      // chosen on the match page (-1: left as it is)
    int method;          // the team-ranking block's on Finish
  } cases[] = {
      {"defaults", -2, 0, -1, 0},
      {"xiangqi", -2, 0, kXiangqi, 1},
      {"bridge", -2, 0, kBridge, 1},
      {"template", kXiangqi, 0, -1, 2},
      {"template, same game", kXiangqi, 0, kXiangqi, 2},
      {"template, to go", kXiangqi, 0, kGo, 0},
      {"fixed-board template", kXiangqi, 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMainDataSever dm;
    auto tpl = Template();
    tpl->BsType = 0;
    tpl->ToopType = c.templateKind;
    // 2 is the method of neither game rule, which give 0 for go and 1 for the others, so a 2 on
    // Finish can only have come from the template.
    tpl->bTmcType = 2;
    tpl->Match.eventType = c.templateGame;
    CNewGoupSheet sheet(&dm, "创建新组", c.templateGame == -2 ? nullptr : tpl.get());
    sheet.show();
    Ctl<QComboBox>(sheet.PageWidget(CNewGoupSheet::kTimePlace), 1048)->setEditText("丙组");
    sheet.next();
    ASSERT_EQ(sheet.currentId(), CNewGoupSheet::kMatch);
    // Choosing xiangqi again on a xiangqi template keeps the stored 2. Changing it to go replaces
    // the 2 with go's 0.
    if (c.chosenGame >= 0) Choose(sheet.PageWidget(CNewGoupSheet::kMatch), 1213, c.chosenGame);
    for (int guard = 0; guard < 8 && sheet.nextId() != -1; ++guard) sheet.next();
    sheet.button(QWizard::FinishButton)->click();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.Data().step4.bTmcType, c.method);
    if (c.templateKind == 1) {
      EXPECT_EQ(sheet.Data().match.bTmcType, 2);  // the side rule stays
    }
    // The sheet is still alive at this point and is destroyed after its template, so its
    // destructor must not read the template.
    FreeTemplate(tpl);
  }
}
