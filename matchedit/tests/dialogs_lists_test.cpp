// The check lists (groups, members, withdrawals) and seeding other groups
// from the current roster, driven offscreen through the facade.
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QTreeWidget>
#include <memory>
#include <set>

#include "../dialogs/NameDc.h"
#include "../dialogs/NameList.h"
#include "../dialogs/TroopDlgs.h"
#include "datastore/DateBise.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "help_captions.h"

namespace {

using dt::Click;
using dt::Find;

QTreeWidget* Tree(QWidget* d, int id) { return Find<QTreeWidget>(d, id); }
std::string Text(QTreeWidgetItem* it, int col) { return it->text(col).toStdString(); }

// ---- groups

TEST(GroupChooser, ShowsNameSystemStateAndDatesAndKeepsMarksInMemoryWithoutAFile) {
  dt::App();
  fGroup a, b, c;
  a.name = "   ";
  a.BpType = 1;
  a.doneBout = -1;
  a.bTroop = 1;
  a.StartTime.wYear = 2026;
  a.StartTime.wMonth = 5;
  a.StartTime.wDay = 1;
  b.name = " 乙组 ";
  b.BpType = 0;
  b.BsType = 1;
  b.ToopType = 1;
  b.doneBout = 2;
  c.name = "丙组";
  c.BpType = 3;
  c.BoutExit = 1;
  a.next = &b;
  b.next = &c;
  dt::WhenOpen<QDialog>([](QDialog* d) {
    QTreeWidget* list = Tree(d, 1142);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const char* want[3][3] = {{"未命名", "单循环制", "未开赛"},
                              {"乙组", "积分编排制-团赛(定台制)", "正在第3轮"},
                              {"丙组", "单败淘汰", "比赛结束"}};
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) EXPECT_EQ(Text(list->topLevelItem(r), col), want[r][col]) << r << col;
    EXPECT_EQ(Text(list->topLevelItem(0), 3), "2026/05/01 - 0000/00/00");
    EXPECT_EQ(list->headerItem()->text(3).toStdString(), "时间");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    Find<QCheckBox>(d, 3027)->click();  // ticks all
    Find<QCheckBox>(d, 3027)->click();  // clears all
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowGroupSele(&a, nullptr, 2), 1);
  EXPECT_EQ(a.bTroop, 0);
  EXPECT_EQ(b.bTroop, 0);
  EXPECT_EQ(c.bTroop, 1);
  b.next = nullptr;
  a.next = nullptr;
}

// ---- members

struct Entrants {
  std::vector<std::unique_ptr<player>> ps;
  player* Add(int number, const std::string& name, const std::string& troop) {
    auto p = std::make_unique<player>();
    p->number = number;
    p->name = name;
    p->troop = troop;
    auto* r = new Rival;
    r->Bout = 2;
    p->AppendRival(r);
    p->CurRival = r;
    if (!ps.empty()) ps.back()->next = p.get();
    ps.push_back(std::move(p));
    return ps.back().get();
  }
  player* head() { return ps.front().get(); }
};

TEST(MemberFilter, TeamsGroupTheirMembersAndAllClearsEveryOne) {
  dt::App();
  Entrants e;
  e.Add(1, "甲", "红队")->sex = 0;
  e.Add(2, "乙", "个人")->bTroop = 1;
  player* c = e.Add(3, "丙", "红队");
  c->compositor = 4;
  c->summation = 2.5f;
  c->Native = "北京";
  c->GroupName = " A 组";
  e.Add(4, "丁", "蓝队")->bTroop = 0;
  dt::WhenOpen<QDialog>([](QDialog* d) {
    QTreeWidget* tree = Tree(d, 3030);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(Text(tree->topLevelItem(0), 0), "红队 (2)");
    EXPECT_EQ(Text(tree->topLevelItem(1), 0), "蓝队 (1)");
    QTreeWidgetItem* red = tree->topLevelItem(0);
    EXPECT_EQ(Text(red->child(0), 0), "1.♂甲(名次[0]0.00) ");
    EXPECT_EQ(Text(red->child(1), 0), "3.丙(名次[4]2.50) A组,北京");
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(Find<QCheckBox>(d, 1239)->isChecked());
    Find<QCheckBox>(d, 1239)->click();  // unticked: every member clears
    tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowTroopSele(e.head(), 0), 1);
  std::vector<int> flags;
  for (auto& p : e.ps) flags.push_back(p->bTroop);
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 1}));  // "个人" keeps its mark

  // Any other purpose: every entrant, the report selection.
  dt::WhenOpen<QDialog>([](QDialog* d) {
    QTreeWidget* tree = Tree(d, 3030);
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowTroopSele(e.head(), 1), 1);
  EXPECT_EQ(e.ps[1]->bSele, 1);
  EXPECT_EQ(e.ps[0]->bSele, 0);
  EXPECT_EQ(e.ps[1]->bTroop, 1);
}

// ---- withdrawals

TEST(WithdrawalList, TicksSetWithdrawalsAndUntickingTakesOnlyThoseBack) {
  dt::App();
  Entrants e;
  const unsigned char results[] = {RESULT_WITHDRAWN, RESULT_WIN, RESULT_OUT, RESULT_NONE, RESULT_WITHDRAWN};
  const char* names[] = {"b", "C", "a", "d", "e"};
  for (int i = 0; i < 5; ++i) e.Add(5 - i, names[i], "队")->CurRival->result = results[i];
  e.ps[1]->bCompos = 1;
  // Points and place of one moment, the standings as they are now: not the
  // points before the round beside the place after it.
  e.ps[3]->integral = 2.5f;
  e.ps[3]->CurRival->integral = 1.5f;
  e.ps[3]->compositor = 3;
  dt::WhenOpen<CNameList>([](CNameList* d) {
    EXPECT_EQ(d->windowTitle().toStdString(), "退赛选择");
    EXPECT_FALSE(Find<QCheckBox>(d, 3027)->isVisible());
    QTreeWidget* list = Tree(d, 3026);
    ASSERT_EQ(list->topLevelItemCount(), 4);  // the one sitting out is not listed
    EXPECT_EQ(list->headerItem()->text(2).toStdString(), "团队(单位)");
    auto order = [&] {
      std::string s;
      for (int i = 0; i < 4; ++i) s += Text(list->topLevelItem(i), 1);
      return s;
    };
    // Listed by start number (1, 2, 4, 5), not in the entry list's order.
    EXPECT_EQ(order(), "edCb");
    EXPECT_EQ(Text(list->topLevelItem(2), 5), "不参于");
    EXPECT_EQ(Text(list->topLevelItem(1), 4), "2.5");
    EXPECT_EQ(Text(list->topLevelItem(1), 5), "3");
    std::vector<int> ticked;
    for (int i = 0; i < 4; ++i) ticked.push_back(list->topLevelItem(i)->checkState(0) == Qt::Checked);
    EXPECT_EQ(ticked, (std::vector<int>{1, 0, 0, 1}));
    // Sorting by name: ascending (case-insensitive), descending, then back.
    d->SortColumn(1);
    EXPECT_EQ(order(), "bCde");
    d->SortColumn(1);
    EXPECT_EQ(order(), "edCb");
    d->SortColumn(1);
    EXPECT_EQ(order(), "edCb");
    d->SortColumn(0);
    EXPECT_EQ(order(), "edCb");  // numbers 1, 2, 4, 5
    list->topLevelItem(3)->setCheckState(0, Qt::Unchecked);  // b, withdrawn before
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);    // d
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowSeleRevocationList(e.head(), 0, 1), 2);
  std::vector<int> got;
  for (auto& p : e.ps) got.push_back(p->CurRival->result);
  // The win entered for C stays; only the taken-back withdrawal becomes 0.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 5, 4, 4}));

  // Rejoining: only those sitting out are listed; ticked ones come back.
  dt::WhenOpen<CNameList>([](CNameList* d) {
    QTreeWidget* list = Tree(d, 3026);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->columnCount(), 4);  // team columns
    Find<QCheckBox>(d, 3027)->click();
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowSeleRevocationList(e.head(), 1, 2), 1);
  EXPECT_EQ(e.ps[2]->CurRival->result, 0);
  // Cancel: 0 and nothing changes.
  dt::WhenOpen<CNameList>([](CNameList* d) {
    Tree(d, 3026)->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    d->reject();
  });
  EXPECT_EQ(DataViwe().ShowSeleRevocationList(e.head(), 0, 1), 0);
  EXPECT_EQ(e.ps[3]->CurRival->result, RESULT_WITHDRAWN);
}

// A row selected and OK with nothing ticked says how to choose and keeps the
// list open, in both lists; a withdrawal taken back is a choice.
TEST(WithdrawalList, OkWithNothingTickedSaysHowToChoose) {
  dt::App();
  struct Case {
    unsigned char mode;
    unsigned char result;  // of the one entrant listed
    int message;           // 0: the list closes
  } cases[] = {{1, RESULT_NONE, 71935}, {2, RESULT_OUT, 71936}, {1, RESULT_WITHDRAWN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Entrants e;
    e.Add(1, "甲", "队")->CurRival->result = c.result;
    bool open = false;
    std::string said;
    dt::WhenOpen<CNameList>([&](CNameList* d) {
      QTreeWidget* list = Tree(d, 3026);
      ASSERT_EQ(list->topLevelItemCount(), 1);
      list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
      list->setCurrentItem(list->topLevelItem(0));
      pf::test::Ui()->Clear();
      Click(d, IDOK);
      open = d->isVisible();
      said = pf::test::Ui()->LastText();
      if (open) d->reject();
    });
    DataViwe().ShowSeleRevocationList(e.head(), 0, c.mode);
    EXPECT_EQ(open, c.message != 0);
    EXPECT_EQ(said, c.message ? pf::LoadStr(c.message) : std::string());
    EXPECT_EQ(int(e.ps[0]->CurRival->result), c.result == RESULT_WITHDRAWN ? int(RESULT_NONE) : int(c.result));
  }
}

// ---- copying and distribution

class Seeding : public ::testing::Test {
 protected:
  void SetUp() override {
    dt::App();
    pf::test::Ui()->Clear();
    path = pf::test::MakeTempDir("seed") + "/match.kvex";
    me::fixture::Spec spec;
    auto g = [](const char* name, short toop, short done) {
      me::fixture::GroupSpec s;
      s.name = name;
      s.ToopType = toop;
      s.doneBout = done;
      return s;
    };
    // The current group, a started one, an open one with two entrants, a
    // team group, an open empty one, and an open one with one entrant.
    spec.groupList = {g("源组", 0, -1), g("已赛组", 0, 1), g("甲组", 0, -1), g("团体组", 1, -1), g("  ", 0, -1),
                      g("丙组", 0, -1)};
    const int counts[] = {7, 3, 2, 2, 0, 1};
    spec.perGroup = [&](CDateBise& d, int index, int gid) {
      ids.push_back(gid);
      me::fixture::EntrantsSpec e;
      e.players = counts[index];
      e.rounds = index == 1 ? 1 : 0;
      e.photoBytes = index == 0 ? 16 : 0;
      return counts[index] == 0 || !me::fixture::AddEntrants(d, gid, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.SetDateBise(&db);
    ASSERT_NE(m.GroupHead, nullptr);
  }
  fGroup* G(int index) {
    for (fGroup* g = m.GroupHead; g; g = g->next)
      if (g->id == ids[index]) return g;
    return nullptr;
  }
  long long Count(const std::string& where, const DbParams& p) {
    DbValue v;
    db.QueryValue("SELECT Count(*) FROM achievement WHERE " + where, p, v);
    return v.AsInt64(-1);
  }
  std::vector<int> Numbers(int index) {
    std::vector<int> out;
    DbRecordset rs;
    db.ExctSql("SELECT number FROM achievement WHERE [Group]=? AND isDel=0 ORDER BY id", {ids[index]}, rs);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.GetInt("number"));
    return out;
  }
  // The source numbers behind the copies in a group, in the copies' order.
  std::vector<std::string> Names(int index) {
    std::vector<std::string> out;
    DbRecordset rs;
    db.ExctSql("SELECT name FROM achievement WHERE [Group]=? AND isDel=0 ORDER BY number", {ids[index]}, rs);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.GetString("name"));
    return out;
  }
  int ShowNameDc(int balanced, std::function<void(QDialog*)> drive) {
    dt::WhenOpen<QDialog>(std::move(drive));
    return DataViwe().ShowNameDc(ids[0], 7, m.GroupHead, &db, static_cast<unsigned char>(balanced));
  }

  std::string path;
  CDateBise db;
  CMainDataSever m;
  std::vector<int> ids;
};

// Types into the start (2) or end (3) cell of a target row through its
// in-place editor.
void EditCell(QWidget* d, int row, int col, const QString& text) {
  auto* list = Tree(d, 3106);
  list->editItem(list->topLevelItem(row), col);
  auto* edit = list->findChild<QLineEdit*>("1325");
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  QMetaObject::invokeMethod(list->itemDelegate(), "commitData", Q_ARG(QWidget*, edit));
  QMetaObject::invokeMethod(list->itemDelegate(), "closeEditor", Q_ARG(QWidget*, edit));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
}

TEST_F(Seeding, RangesAreCappedAndCopiedIntoOpenIndividualGroups) {
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET isDel=-1 WHERE [Group]=? AND number=3", {ids[0]}));
  const int rc = ShowNameDc(0, [](QDialog* d) {
    QTreeWidget* list = Tree(d, 3106);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(Text(list->topLevelItem(0), 0), "甲组");
    EXPECT_EQ(Text(list->topLevelItem(1), 0), "未命名");
    EXPECT_EQ(Text(list->topLevelItem(0), 1), "2");
    EXPECT_EQ(dt::Text(d, 3109), "7");
    struct Step {
      int row, col;
      const char* text;
      const char *start, *end, *quota;
    } steps[] = {
        {0, 3, "5", "0", "5", "5"},    // start 0, end 5: five numbers
        {0, 2, "9", "7", "7", "1"},    // cut to the assignable count, end follows
        {0, 3, "2", "2", "2", "1"},    // an end below the start pulls it down
        {0, 2, "1", "1", "2", "2"},
        {0, 3, "4", "1", "4", "4"},
        {1, 2, "2", "2", "2", "1"},
        {1, 3, "5", "2", "5", "4"},    // overlaps the first range
    };
    for (const Step& s : steps) {
      EditCell(d, s.row, s.col, s.text);
      QTreeWidgetItem* it = list->topLevelItem(s.row);
      EXPECT_EQ(Text(it, 2), s.start) << s.text;
      EXPECT_EQ(Text(it, 3), s.end) << s.text;
      EXPECT_EQ(Text(it, 4), s.quota) << s.text;
    }
    Click(d, IDOK);
  });
  EXPECT_EQ(rc, 0);
  // Numbers 1, 2, 4 into 甲组 after its two; 2, 4, 5 into the unnamed group.
  EXPECT_EQ(Numbers(2), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Numbers(4), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(G(2)->playNum, 5);
  EXPECT_EQ(G(4)->playNum, 3);
  DbRecordset src;
  ASSERT_TRUE(db.ExctSql("SELECT name FROM achievement WHERE [Group]=? ORDER BY number", {ids[0]}, src));
  std::vector<std::string> srcNames;
  for (; !src.IsEOF(); src.MoveNext()) srcNames.push_back(src.GetString("name"));
  const std::vector<std::string> a = Names(2), b = Names(4);
  EXPECT_EQ(std::vector<std::string>(a.begin() + 2, a.end()),
            (std::vector<std::string>{srcNames[0], srcNames[1], srcNames[3]}));
  EXPECT_EQ(b, (std::vector<std::string>{srcNames[1], srcNames[3], srcNames[4]}));
  // Fresh keys, in the ranking, no rounds; the photo comes along.
  EXPECT_EQ(Count("[Group] IN (?,?) AND bCompos<>0", {ids[2], ids[4]}), 0);
  EXPECT_EQ(Count("MYGUID IN (SELECT MYGUID FROM achievement WHERE [Group]=?) AND [Group]<>?", {ids[0], ids[0]}), 0);
  DbValue guids;
  db.QueryValue("SELECT Count(DISTINCT MYGUID) FROM achievement WHERE ([Group]=? AND number>2) OR [Group]=?",
                {ids[2], ids[4]}, guids);
  EXPECT_EQ(guids.AsInt(), 6);
  EXPECT_EQ(Count("[Group]=? AND length(photo)>0", {ids[4]}), 3);
  DbValue rivals;
  db.QueryValue("SELECT Count(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?)", {ids[4]}, rivals);
  EXPECT_EQ(rivals.AsInt(), 0);
}

TEST_F(Seeding, DealingGoesRoundTheTickedGroupsInNumberOrder) {
  // No tick: the message, and the dialog stays.
  ShowNameDc(1, [](QDialog* d) {
    EXPECT_EQ(Tree(d, 3106)->topLevelItemCount(), 3);
    EXPECT_EQ(dt::Text(d, 1), "开始");
    Click(d, IDOK);
    EXPECT_TRUE(d->isVisible());
    d->reject();
  });
  EXPECT_EQ(dt::Shown(), std::vector<std::string>{"当前你没选取何组别，请在需分配的组别上打勾."});
  pf::test::Ui()->Clear();
  ShowNameDc(1, [](QDialog* d) {
    QTreeWidget* list = Tree(d, 3106);
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    Click(d, IDOK);
    EXPECT_EQ(Text(list->topLevelItem(0), 2), "4");
    EXPECT_EQ(Text(list->topLevelItem(1), 2), "0");
    EXPECT_EQ(Text(list->topLevelItem(2), 2), "3");
  });
  EXPECT_EQ(dt::Shown(), std::vector<std::string>{"完成"});
  EXPECT_EQ(Numbers(2), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Numbers(4), std::vector<int>{});
  EXPECT_EQ(Numbers(5), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(G(2)->playNum, 6);
  EXPECT_EQ(G(5)->playNum, 4);

  // An empty group deals nothing and says nothing.
  std::vector<NameDcTarget> none = NameDcTargets(m.GroupHead, ids[4]);
  for (auto& x : none) x.ticked = true;
  EXPECT_EQ(DistributePlayers(db, ids[4], none), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);

  // Seven over three ticked groups: 3, 2, 2.
  std::vector<NameDcTarget> t = NameDcTargets(m.GroupHead, ids[0]);
  for (auto& x : t) x.ticked = true;
  EXPECT_EQ(DistributePlayers(db, ids[0], t), 7);
  EXPECT_EQ(t[0].quota, 3);
  EXPECT_EQ(t[1].quota, 2);
  EXPECT_EQ(t[2].quota, 2);
  EXPECT_EQ(Numbers(4), (std::vector<int>{1, 2}));
}

TEST_F(Seeding, AFailureMidwayAddsNothing) {
  // The third new row is refused.
  ASSERT_TRUE(db.ExecuteSql(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON achievement WHEN "
      "(SELECT Count(*) FROM achievement) >= 17 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const long long before = Count("1", {});
  for (int balanced : {0, 1}) {
    SCOPED_TRACE(balanced);
    pf::test::Ui()->Clear();
    ShowNameDc(balanced, [balanced](QDialog* d) {
      if (balanced) {
        Tree(d, 3106)->topLevelItem(0)->setCheckState(0, Qt::Checked);
      } else {
        EditCell(d, 0, 3, "7");
      }
      Click(d, IDOK);
      EXPECT_TRUE(d->isVisible());
      if (balanced) { EXPECT_EQ(Text(Tree(d, 3106)->topLevelItem(0), 2), "0"); }
      d->reject();
    });
    EXPECT_FALSE(dt::Shown().empty());  // the refusal was reported
    EXPECT_EQ(Count("1", {}), before);
    EXPECT_EQ(G(2)->playNum, 2);
  }
}

}  // namespace

// The help topics of the member list and of a team's board order quote the
// captions of their windows, in both languages.
TEST(ListsHelp, TopicsQuoteTheirWindowsControls) {
  dt::App();
  player team;
  team.iType = 1;
  team.name = "红队";
  size_t quoted = 0;
  QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      300000002, [] { return std::make_unique<CNameList>(0); }, &quoted);
  missing << pf::test::CaptionsNotInWindowEitherLanguage(
      300000004, [&] { return std::make_unique<CEditRoopPlayDlg>(&team); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  EXPECT_GE(quoted, 6u);
}

namespace {

long long One(CDateBise& db, const std::string& sql, const DbParams& p = {}) {
  DbValue v;
  db.QueryValue(sql, p, v);
  return v.AsInt64(-1);
}

}  // namespace

// An older version deleted entrants of a started group and left their round
// records behind. The organiser then deletes every entrant of the group,
// clears its match, copies entrants in from another group with the copy
// dialog, saves, opens the file again and switches to the group. Nothing is
// refused as damaged; records of ids above every id the file holds or counts
// are asked about ("no" leaves the file as it was, "yes" drops only them);
// and no entrant copied in holds a round record it never played, whether
// the file kept its entrant counter or not.
TEST(OlderOrphanRecords, DeleteAllAndCopyInGivesNoEntrantAnotherOnesRounds) {
  dt::App();
  struct Kind {
    const char* name;
    bool counterKept;
    const char* deleted;  // the numbers the older version deleted
    bool asked;           // the open asks about their records
  };
  const Kind kinds[] = {
      {"counter kept", true, "number BETWEEN 3 AND 6", false},
      {"no counter", false, "number BETWEEN 3 AND 6", false},
      {"no counter, the last ones deleted", false, "number>6", true},
  };
  for (const Kind& kind : kinds)
    for (int answer : {IDNO, IDYES}) {
      if (!kind.asked && answer == IDNO) continue;
      SCOPED_TRACE(std::string(kind.name) + (kind.asked ? (answer == IDYES ? ", yes" : ", no") : ""));
      pf::test::Ui()->Clear();
      const std::string path = pf::test::MakeTempDir("olderorphans") + "/match.kvex";
      me::fixture::Spec spec;
      me::fixture::GroupSpec source;
      source.name = "源组";
      source.doneBout = -1;
      me::fixture::GroupSpec started;
      started.name = "甲组";
      started.doneBout = 2;
      spec.groupList = {source, started};
      spec.currentGroup = 1;
      std::vector<int> groups;
      spec.perGroup = [&](CDateBise& d, int index, int gid) {
        groups.push_back(gid);
        me::fixture::EntrantsSpec e;
        e.players = index == 0 ? 12 : 10;
        e.rounds = index == 0 ? 0 : 3;
        e.games = index == 1;
        return !me::fixture::AddEntrants(d, gid, e).empty();
      };
      {
        CDateBise maker;
        ASSERT_TRUE(me::fixture::BuildCompetition(maker, path, spec));
        ASSERT_TRUE(maker.ExecuteSql(
            std::string("DELETE FROM achievement WHERE [Group]=? AND ") + kind.deleted, {groups[1]}));
        if (!kind.counterKept) { ASSERT_TRUE(maker.ExecuteSql("DELETE FROM sqlite_sequence WHERE name='achievement'")); }
        maker.CloseMDB(true);
      }
      std::string older;
      ASSERT_TRUE(pf::ReadWholeFile(path, older));
      CDateBise db;
      db.Vet = &CMainDataSever::VetCompetitionFile;
      ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
      const std::string orphans = "SELECT count(*) FROM Rival WHERE playid NOT IN (SELECT id FROM achievement)";
      ASSERT_EQ(One(db, orphans), 12);
      const long long held = One(db, "SELECT count(*) FROM Rival") - 12;
      CMainDataSever m;
      m.initdat();
      pf::test::Ui()->SetNextAnswer(answer);
      const bool opened = m.SetDateBise(&db);
      if (kind.asked) {
        ASSERT_EQ(pf::test::Ui()->Count(), 1u);
        EXPECT_NE(pf::test::Ui()->LastText().find("12 条对阵记录"), std::string::npos) << pf::test::Ui()->LastText();
      } else {
        EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
      }
      EXPECT_EQ(opened, answer == IDYES);
      if (!opened) {
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
        std::string after;
        ASSERT_TRUE(pf::ReadWholeFile(path, after));
        EXPECT_TRUE(after == older) << "the file changed";
        continue;
      }
      // Only the records of nobody went.
      EXPECT_EQ(One(db, orphans), kind.asked ? 0 : 12);
      EXPECT_EQ(One(db, "SELECT count(*) FROM Rival") - One(db, orphans), held);
      ASSERT_EQ(m.CurGroupID, groups[1]);

      // The roster's delete of every row, from the last up, then the save.
      while (m.PlayerTail) ASSERT_EQ(m.DelePlay(m.PlayerTail, 0), 1);
      ASSERT_EQ(m.SaveAllPlay(0), 1);
      // The match cleared, so that the group takes entrants again.
      m.DelAllBoutField();
      fGroup* target = nullptr;
      fGroup* from = nullptr;
      for (fGroup* g = m.GroupHead; g; g = g->next) (g->id == groups[1] ? target : from) = g;
      ASSERT_NE(target, nullptr);
      ASSERT_NE(from, nullptr);
      ASSERT_EQ(target->doneBout, -1);
      pf::test::Ui()->Clear();
      ASSERT_TRUE(m.SwitchToGroup(from)) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();

      // Eight entrants of the source copied in.
      dt::WhenOpen<QDialog>([](QDialog* d) {
        QTreeWidget* list = Tree(d, 3106);
        int row = -1;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
          if (Text(list->topLevelItem(i), 0) == "甲组") row = i;
        ASSERT_GE(row, 0);
        EditCell(d, row, 2, "1");
        EditCell(d, row, 3, "8");
        Click(d, IDOK);
      });
      DataViwe().ShowNameDc(from->id, m.PlayerSum, m.GroupHead, &db, 0);
      ASSERT_EQ(One(db, "SELECT count(*) FROM achievement WHERE [Group]=?", {groups[1]}), 8);
      ASSERT_EQ(m.SaveAllPlay(0), 1);
      m.SetDateBise(nullptr);
      db.CloseMDB(true);

      // The next day: opened again, and the group shown.
      pf::test::Ui()->Clear();
      ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
      ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
      for (fGroup* g = m.GroupHead; g; g = g->next)
        if (g->id == groups[1]) target = g;
      ASSERT_TRUE(m.SwitchToGroup(target)) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
      EXPECT_EQ(m.PlayerSum, 8);
      EXPECT_EQ(One(db, "SELECT count(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?)",
                    {groups[1]}),
                0)
          << "an entrant copied in holds rounds of one the older version deleted";
      for (player* p = m.PlayerHead; p; p = p->next) EXPECT_EQ(p->RivalHead, nullptr) << p->name;
      // The records the older version left are still the ones it left.
      EXPECT_EQ(One(db, orphans), kind.asked ? 0 : 12);
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
    }
}
