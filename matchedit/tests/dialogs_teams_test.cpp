// The new-team wizard, the team editor and the playing-order editor.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>

#include "../dialogs/PlayEdit.h"
#include "../dialogs/TroopDlgs.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "matchedit/NewTroopDlg.h"
#include "platform/format.h"

namespace {

using dt::Click;
using dt::Find;
using dt::SetText;

// Adds a member in the wizard: "新增", then the member editor's own steps.
void AddMember(QDialog* wizard, std::function<void(CNewTroopPlay*)> edit = nullptr) {
  // The click on 1076 blocks until the member editor closes, so its drive is queued first and the
  // member is in the list when AddMember returns. Without an edit function, the values proposed by
  // the editor are accepted.
  dt::WhenOpen<CNewTroopPlay>([edit](CNewTroopPlay* m) {
    if (edit) edit(m);
    Click(m, IDOK);
  });
  Click(wizard, 1076);
}

class TeamWizard : public ::testing::Test {
 protected:
  // "甲队" is the name the duplicate check runs into. The level and the rating carry the same title,
  // so one text in the member editor fits both.
  void SetUp() override {
    dt::App();
    for (const char* n : {"甲队", "乙队"}) {
      auto* t = new player;
      t->name = n;
      LinkTail(teamHead, teamTail, t);
    }
    auto* l = new structLevel;
    l->Title = "1段";
    LinkTail(levelHead, levelTail, l);
    auto* r = new rating_ini;
    r->Name = "1段";
    r->Category = 17;
    LinkTail(ratingHead, ratingTail, r);
  }
  void TearDown() override {
    FreeChain(teamHead, teamTail);
    FreeChain(levelHead, levelTail);
    FreeChain(ratingHead, ratingTail);
  }
  // The chains belong to the fixture: the wizard is handed only their heads, and TearDown frees
  // them after the dialog is gone.
  player *teamHead = nullptr, *teamTail = nullptr;
  structLevel *levelHead = nullptr, *levelTail = nullptr;
  rating_ini *ratingHead = nullptr, *ratingTail = nullptr;
};

TEST_F(TeamWizard, RefusesTooFewMembersAndDuplicateNamesAndFreesMembersOnCancel) {
  // 5 is the new team's number, 11 numbers the first new member, and the last argument is the
  // minimum team size. The third member is therefore proposed as "选手13", from 11 + 2.
  CNewTroopDlg dlg(5, 11, teamHead, ratingHead, 2, 0, levelHead, 4);
  dt::WhenOpen<CNewTroopDlg>([](CNewTroopDlg* d) {
    EXPECT_EQ(d->windowTitle().toStdString(), "新建团队");
    EXPECT_FALSE(Find<QWidget>(d, 1041)->isEnabled());
    // Button 1473 edits the selected member, and the list is still empty.
    EXPECT_FALSE(Find<QWidget>(d, 1473)->isEnabled());
    for (int i = 0; i < 3; ++i) AddMember(d);
    auto* list = Find<QListWidget>(d, 1113);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text().toStdString(), "选手13");

    SetText(d, 1042, "丙队");
    Click(d, IDOK);  // three of four
    // There are still three members out of four, yet the message expected is the one for the
    // duplicate name. The name is thus checked before the member count.
    SetText(d, 1042, " 甲队 ");
    Click(d, IDOK);  // trimmed, then a duplicate
    SetText(d, 1042, "   ");
    Click(d, IDOK);
    EXPECT_TRUE(d->isVisible());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(dt::Shown(), (std::vector<std::string>{"最少队员数不可少于4", pf::LoadStr(62516), pf::LoadStr(97)}));
  // Cancel hands nothing over, so the caller has no members to free.
  EXPECT_EQ(dlg.MemberHead, nullptr);
  // The three members are freed with the dialog (the sanitizer's leak check
  // holds the test to it).
}

// A second member of the same name is asked about, as the roster asks; No
// leaves it out.
TEST_F(TeamWizard, AMemberOfANameTheTeamHoldsIsAskedAbout) {
  CNewTroopDlg dlg(5, 11, teamHead, ratingHead, 2, 0, levelHead, 4);
  int afterNo = -1, afterYes = -1;
  size_t asked = 0;
  dt::WhenOpen<CNewTroopDlg>([&](CNewTroopDlg* d) {
    auto same = [](CNewTroopPlay* m) { SetText(m, 1042, "张三"); };
    AddMember(d, same);
    // The count of messages starts after the first member, so it covers just the two questions
    // that follow.
    pf::test::Ui()->Clear();
    // The answer is set before the member is added, because the question comes up and is answered
    // inside AddMember.
    pf::test::Ui()->SetNextAnswer(IDNO);
    AddMember(d, same);
    afterNo = Find<QListWidget>(d, 1113)->count();
    pf::test::Ui()->SetNextAnswer(IDYES);
    AddMember(d, same);
    afterYes = Find<QListWidget>(d, 1113)->count();
    asked = pf::test::Ui()->Count();
    Click(d, IDCANCEL);
  });
  dlg.exec();
  EXPECT_EQ(afterNo, 1);
  EXPECT_EQ(afterYes, 2);
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(pf::test::Ui()->LastText(), "发现同名，是否继续?");
}

TEST_F(TeamWizard, OkHandsOverTheMembersInListOrder) {
  player* head = nullptr;
  {
    // The inner block destroys the dialog before the members are examined, which proves that they
    // do not depend on it.
    CNewTroopDlg dlg(5, 11, teamHead, ratingHead, 2, 0, levelHead, 2);
    dt::WhenOpen<CNewTroopDlg>([](CNewTroopDlg* d) {
      AddMember(d, [](CNewTroopPlay* m) {
        SetText(m, 1042, " 王五 ");
        Find<QComboBox>(m, 3017)->setCurrentIndex(1);
        SetText(m, 1047, "1700");
        SetText(m, 1048, "1段");
      });
      AddMember(d);
      AddMember(d);
      // The member editor refuses an empty name.
      dt::WhenOpen<CNewTroopPlay>([](CNewTroopPlay* m) {
        // The refused name leaves the editor open, so it has to be cancelled. No member is added,
        // and the list keeps its three entries.
        SetText(m, 1042, " ");
        Click(m, IDOK);
        EXPECT_TRUE(m->isVisible());
        Click(m, IDCANCEL);
      });
      Click(d, 1076);
      auto* list = Find<QListWidget>(d, 1113);
      ASSERT_EQ(list->count(), 3);
      // The first member goes down one place; the third is deleted.
      list->setCurrentRow(0);
      // The up button is disabled on the first row, as there is no place above it.
      EXPECT_FALSE(Find<QWidget>(d, 1031)->isEnabled());
      Click(d, 1032);
      // The selection moves with the member, so repeated clicks keep moving the same one.
      EXPECT_EQ(list->currentRow(), 1);
      list->setCurrentRow(2);
      Click(d, 1474);
      EXPECT_EQ(list->count(), 2);
      SetText(d, 1042, " 丙队 ");
      SetText(d, 1017, " 俱乐部 ");
      Find<QSpinBox>(d, 1145)->setValue(2);
      SetText(d, 3085, "1.5");
      Click(d, 1411);
      Click(d, IDOK);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.Name, "丙队");
    EXPECT_EQ(dlg.Troop, "俱乐部");
    EXPECT_EQ(dlg.Number, 5u);
    EXPECT_EQ(dlg.Sumwarning, 2);
    EXPECT_EQ(dlg.Auxiliary, 1.5f);
    EXPECT_EQ(dlg.Ranking, 1);
    head = dlg.MemberHead;
  }  // the dialog is gone; the members are the caller's
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->next, nullptr);
  // The members were created as 王五, 选手12 and 选手13. Moving the first down gives 选手12, 王五, 选手13, and
  // deleting the third leaves the two found here.
  EXPECT_EQ(head->name, "选手12");
  EXPECT_EQ(head->prev, nullptr);
  player* second = head->next;
  EXPECT_EQ(second->prev, head);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(second->name, "王五");
  // Index 1 of box 3017 is stored as sex 0, so the index is not the stored value.
  EXPECT_EQ(second->sex, 0);
  EXPECT_EQ(second->IRating, 1700.0f);
  EXPECT_EQ(second->RRating, "1段");
  EXPECT_EQ(second->pLevel, levelHead);
  EXPECT_EQ(pf::test::Ui()->Messages().at(1).caption, pf::LoadStr(62503));
  player* tail = second;
  FreeChain(head, tail);
}

// The member gets the level "1段" first and is then edited with a blank one. The blank is trimmed,
// so RRating becomes empty, while pLevel still points at the entry.
TEST_F(TeamWizard, MemberEditorWithAnEmptyLevelKeepsTheLevelPointer) {
  player* head = nullptr;
  {
    CNewTroopDlg dlg(1, 1, teamHead, ratingHead, 2, 0, levelHead, 1);
    dt::WhenOpen<CNewTroopDlg>([](CNewTroopDlg* d) {
      AddMember(d, [](CNewTroopPlay* m) { SetText(m, 1048, "1段"); });
      Find<QListWidget>(d, 1113)->setCurrentRow(0);
      dt::WhenOpen<CNewTroopPlay>([](CNewTroopPlay* m) {
        EXPECT_EQ(dt::Text(m, 1048), "1段");
        SetText(m, 1048, " ");
        SetText(m, 1042, "改名");
        Click(m, IDOK);
      });
      Click(d, 1473);
      EXPECT_EQ(Find<QListWidget>(d, 1113)->item(0)->text().toStdString(), "改名");
      SetText(d, 1042, "丁队");
      Click(d, IDOK);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    head = dlg.MemberHead;
  }
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->RRating, "");
  EXPECT_EQ(head->pLevel, levelHead);
  player* tail = head;
  FreeChain(head, tail);
}

// ---------------------------------------------------------------------------

// A team of three members with current round records.
class TeamEditors : public ::testing::Test {
 protected:
  // The numbers 12, 15 and 17 have gaps, so a renumbering by counting would show up. Each member
  // starts with a seat, a win and a score of 1, so a cleared result can be told from a kept one.
  void SetUp() override {
    dt::App();
    team.number = 2;
    team.name = "甲队";
    team.troop = "某俱乐部";
    team.sumwarning = 1;
    team.Auxiliary = 0.5f;
    const int numbers[3] = {12, 15, 17};
    for (int i = 0; i < 3; ++i) {
      m[i].number = numbers[i];
      m[i].name = "队员" + std::to_string(i + 1);
      auto* r = new Rival;
      r->Seat = i + 1;
      r->result = RESULT_WIN;
      r->score = 1.0f;
      m[i].AppendRival(r);
      m[i].CurRival = r;
      team.AppendMember(&m[i]);
    }
  }
  // Walks the team's member chain, so a test can compare the order with the addresses of the
  // fixture's members.
  std::vector<player*> Order() {
    std::vector<player*> out;
    for (diskplaer* d = team.MemberHead; d; d = d->next) out.push_back(d->pPlayer);
    return out;
  }
  player team;
  player m[3];
};

TEST_F(TeamEditors, MovedMemberTakesThePositionsNumber) {
  int changed = -1;
  dt::WhenOpen<CEditTroop>([](CEditTroop* d) {
    EXPECT_EQ(dt::Text(d, 1042), "甲队");
    EXPECT_EQ(dt::Text(d, 1041), "2");
    auto* list = Find<QListWidget>(d, 1113);
    list->setCurrentRow(0);
    Click(d, 1032);
    SetText(d, 1042, " 新名 ");
    Click(d, 1412);
    Click(d, IDOK);
  });
  ASSERT_EQ(DataViwe().ShowRoopEdit(&team, 0, 1, changed), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(team.name, "新名");
  EXPECT_TRUE(team.CompH);
  EXPECT_EQ(team.bCompos, 0);
  // Moving the first member down gives m[1], m[0], m[2]. The numbers stay with the positions as
  // 12, 15 and 17, so m[1] takes 12, m[0] takes 15 and m[2] keeps 17.
  EXPECT_EQ(Order(), (std::vector<player*>{&m[1], &m[0], &m[2]}));
  EXPECT_EQ(m[0].number, 15);
  EXPECT_EQ(m[1].number, 12);
  EXPECT_EQ(m[2].number, 17);
}

TEST_F(TeamEditors, TeamEditorCancelAndNoMoves) {
  // The value -1 is never a result of the editor, so it shows that Cancel leaves the flag
  // unwritten. OK without a move writes 0.
  int changed = -1;
  dt::WhenOpen<CEditTroop>([](CEditTroop* d) {
    SetText(d, 1042, "不要");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(DataViwe().ShowRoopEdit(&team, 0, 1, changed), 0);
  EXPECT_EQ(changed, -1);
  EXPECT_EQ(team.name, "甲队");

  // A team match hides the number and the arrows.
  dt::WhenOpen<CEditTroop>([](CEditTroop* d) {
    for (int id : {3075, 1041, 1031, 1032}) EXPECT_FALSE(Find<QWidget>(d, id)->isVisibleTo(d)) << id;
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowRoopEdit(&team, 5, 1, changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Order(), (std::vector<player*>{&m[0], &m[1], &m[2]}));
}

// The result tells what the caller has to update: 1 for a changed order, 2 when only other team
// values changed, and 0 for no change or Cancel. With 2, the round results are kept.
TEST_F(TeamEditors, PlayingOrderUnchangedButFoulsEditedReturnsTwo) {
  dt::WhenOpen<CEditRoopPlayDlg>([](CEditRoopPlayDlg* d) {
    EXPECT_EQ(Find<QSpinBox>(d, 1145)->value(), 1);
    Find<QSpinBox>(d, 1145)->setValue(4);
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowRoopPlayerEdit(&team), 2);
  EXPECT_EQ(team.sumwarning, 4);
  EXPECT_EQ(m[0].CurRival->result, RESULT_WIN);

  // OK with nothing changed: 0.
  dt::WhenOpen<CEditRoopPlayDlg>([](CEditRoopPlayDlg* d) { Click(d, IDOK); });
  EXPECT_EQ(DataViwe().ShowRoopPlayerEdit(&team), 0);
  // The Cancel button reads nothing: 0, and the record keeps its values.
  dt::WhenOpen<CEditRoopPlayDlg>([](CEditRoopPlayDlg* d) {
    SetText(d, 3085, "2");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(DataViwe().ShowRoopPlayerEdit(&team), 0);
  EXPECT_EQ(team.Auxiliary, 0.5f);
}

TEST_F(TeamEditors, MovedMembersGetTheirSeatsAndLoseTheirResults) {
  dt::WhenOpen<CEditRoopPlayDlg>([](CEditRoopPlayDlg* d) {
    auto* list = Find<QTableWidget>(d, 3026);
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 1)->text().toStdString(), "队员1");
    EXPECT_EQ(list->item(0, 2)->text().toStdString(), "男");
    // Row 2 moves up to row 1, giving m[0], m[2], m[1]. The first column follows the row and not
    // the member, so the moved one now shows 2.
    list->selectRow(2);
    Click(d, 1031);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1, 1)->text().toStdString(), "队员3");
    EXPECT_EQ(list->item(1, 0)->text().toStdString(), "2");
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowRoopPlayerEdit(&team), 1);
  EXPECT_EQ(Order(), (std::vector<player*>{&m[0], &m[2], &m[1]}));
  EXPECT_EQ(m[0].CurRival->Seat, 1);
  EXPECT_EQ(m[0].CurRival->result, RESULT_WIN);
  EXPECT_EQ(m[0].CurRival->score, 1.0f);
  // Both members that changed places lose result and score, including the one that was only pushed
  // down. The first member kept its seat and so keeps its win.
  for (int i : {1, 2}) {
    EXPECT_EQ(m[i].CurRival->result, 0) << i;
    EXPECT_EQ(m[i].CurRival->score, 0.0f) << i;
  }
  // Seats are given by position: m[2] is now second and m[1] third.
  EXPECT_EQ(m[2].CurRival->Seat, 2);
  EXPECT_EQ(m[1].CurRival->Seat, 3);
}

}  // namespace
