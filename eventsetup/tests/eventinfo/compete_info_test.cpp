// The competition-information dialog and the save of the competition record,
// driven headless by object name on a real competition file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "datastore/DateBise.h"
#include "eventsetup/SysSet.h"
#include "eventsetup/SysSetDialog.h"
#include "matchedit/fixture.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/listex.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "matchedit/webtb.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

// Finds a control by its number, which is its object name in decimal. A missing control is
// recorded as a test failure together with its number.
template <class T = QWidget>
T* Ctl(QWidget* w, int id) {
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}
void Type(QWidget* w, int id, const std::string& text) { Ctl<QLineEdit>(w, id)->setText(QString::fromStdString(text)); }
void Click(QWidget* w, int id) { Ctl<QPushButton>(w, id)->click(); }

// Runs `f` on the next modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> f) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (QWidget* m = QApplication::activeModalWidget()) {
      // Stopped before `f` runs: `f` may open a further dialog, and the event loop of that one
      // would otherwise fire this timer again and run `f` twice.
      timer->stop();
      timer->deleteLater();
      f(m);
    }
  });
  timer->start(5);
}

// The add/change dialog: fill it and press OK.
void AnswerEdit(const std::string& kind, const std::string& name, const std::string& text, std::string* title = nullptr) {
  WhenModal([=](QWidget* d) {
    if (title) *title = d->windowTitle().toStdString();
    auto* box = Ctl<QComboBox>(d, 1188);
    if (!kind.empty()) box->setCurrentText(QString::fromStdString(kind));
    Type(d, 1011, name);
    Type(d, 1190, text);
    Click(d, 1);
  });
}

// Compares by prefix because a category row carries its count, as in "协办单位[2]". Without `child`
// the category row itself is returned; an unknown category gives null.
QTreeWidgetItem* Row(QTreeWidget* t, const std::string& category, int child = -1) {
  for (int i = 0; i < t->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = t->topLevelItem(i);
    if (top->text(0).toStdString().rfind(category, 0) == 0) return child < 0 ? top : top->child(child);
  }
  return nullptr;
}

std::string Q1(CDateBise& db, const std::string& sql) {
  DbValue v;
  db.QueryValue(sql, {}, v);
  return v.AsString();
}

// A competition file and its record with two stored partners of the
// co-organiser kind (numbers 2 and 4), one of an unknown kind 99, a stored
// committee member and a team roster with one stored official.
struct Competition {
  CDateBise db;
  SysParameter rec;
  // The roster list is given this pointer and the destructor deletes the team.
  tRoop* team = new tRoop;

  Competition() {
    std::string dir = pf::test::MakeTempDir("info");
    me::fixture::Spec spec;
    EXPECT_TRUE(me::fixture::BuildCompetition(db, dir + "/info.kvex", spec));
    rec.title = "春季赛";
    rec.linkMan = "张三";
    rec.contact = "010";
    rec.iScale = 1;
    // Numbers 2 and 4 leave 3 free; the save test relies on that gap, where a newly added partner
    // must land.
    Partner(12, 2, "甲", 5);
    Partner(12, 4, "乙", 6);
    Partner(99, 1, "外", 7);
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO Event_commission (number,iType,name,tel,webID) VALUES (0,22,'主任','1',8)"));
    auto* c = new Event_commission;
    c->id = static_cast<int>(db.LastInsertId());
    c->iType = 22;
    c->name = "主任";
    c->tel = "1";
    c->webID = 8;
    LinkTail(rec.CommissionHead, rec.CommissionTail, c);
    team->name = "一队";
    auto* o = new tRoops;
    o->id = 41;
    o->name = "老李";
    o->type = 3;
    team->Members.AddTail(o);
    rec.Roster.AddTail(team);
    // The markers start at 1, so a 0 after a save shows that the save reset them, and a remaining
    // 1 that it left them alone.
    for (const char* m : {"upEvent", "upEventPartner", "upEventCommission"}) me::SetWebTB(db, m, 1);
  }
  ~Competition() {
    FreeChain(rec.PartnerHead, rec.PartnerTail);
    FreeChain(rec.CommissionHead, rec.CommissionTail);
    delete team;
  }
  // Puts the same partner into the file and into the chain in memory, so both sides agree before
  // the dialog opens. The row id must be read right after the insert, since a later insert would
  // replace it.
  void Partner(int type, int number, const std::string& name, int webID) {
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO Event_partner (number,iType,name,webSite,webID) VALUES (?,?,?,?,?)",
                              {number, type, name, "w", webID}));
    auto* p = new Event_partner;
    p->id = static_cast<int>(db.LastInsertId());
    p->number = static_cast<BYTE>(number);
    p->iType = static_cast<unsigned short>(type);
    p->name = name;
    p->webSite = "w";
    p->webID = webID;
    LinkTail(rec.PartnerHead, rec.PartnerTail, p);
  }
  int Marker(const char* name) {
    DbValue v;
    db.QueryValue("SELECT iValue FROM WebTb WHERE name=?", {name}, v);
    return v.AsInt(-9);
  }
  // Writes the chain as text in its present order, "kind/number:name " per partner, for example
  // "12/2:甲 ". One comparison thus checks order, numbering and names together.
  std::string Partners() {
    std::string out;
    for (Event_partner* p = rec.PartnerHead; p; p = p->next)
      out += std::to_string(p->iType) + "/" + std::to_string(p->number) + ":" + p->name + " ";
    return out;
  }
  // SetCompete with `edit` run on the open dialog, which it ends itself.
  int Save(std::function<void(CSysSetDialog*)> edit) {
    WhenModal([edit](QWidget* d) { edit(qobject_cast<CSysSetDialog*>(d)); });
    return CSysSet().SetCompete(&rec, nullptr, &db);
  }
};

void WriteRegions() {
  auto write = [](const char* name, const char* text) {
    ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(GetDocumentsDir(), name), text));
  };
  // The last column of a city row names its province and that of a county row its city: 1001
  // belongs to 101, which belongs to 12. No city row names 13, so that province has an empty city
  // list.
  write("Province.ini", "12,x,北京,0\n13,x,荒岛,0\n");
  write("City.ini", "101,x,北京市,12\n");
  write("County.ini", "1001,x,东城区,101\n");
}

// The files lie in the documents directory that other tests use too, so leaving them there would
// change what later dialogs offer in the region boxes.
void RemoveRegions() {
  for (const char* name : {"Province.ini", "City.ini", "County.ini"})
    std::remove(pf::JoinPath(GetDocumentsDir(), name).c_str());
}

}  // namespace

TEST(CompeteInfo, BasicPageCleansTextsAndRefusesEmptyOnes) {
  // An empty `message` marks the input that must pass. There the blanks inside and around the
  // texts go: " 杯 赛 " becomes "杯赛" and "1 2" becomes "12". A title of blanks alone is therefore
  // empty after cleaning and refused.
  struct Case {
    const char *title, *link, *tel, *message;
  } cases[] = {
      {" 杯 赛 ", "李 四", "1 2", ""},
      {"   ", "李四", "1", "请输入主办机构名称"},
      {"杯赛", "", "1", "请输入联系人"},
      {"杯赛", "李四", " ", "请输入联系电话"},
  };
  for (const Case& c : cases) {
    Competition comp;
    CSysSetDialog dlg;
    dlg.Prepare(&comp.rec, nullptr);
    QWidget* basic = dlg.Basic();
    Type(basic, 1011, c.title);
    Type(basic, 1017, c.link);
    Type(basic, 1238, c.tel);
    // Leaving the dialog on tab 2 also gives the later check its meaning: a refusal has to bring
    // the user back to tab 0, where the faulty field is.
    Ctl<QTabWidget>(&dlg, 1007)->setCurrentIndex(2);  // what was typed survives a tab switch
    pf::test::Ui()->Clear();
    Click(&dlg, 1);
    if (*c.message) {
      EXPECT_EQ(pf::test::Ui()->LastText(), c.message) << c.title;
      EXPECT_EQ(Ctl<QTabWidget>(&dlg, 1007)->currentIndex(), 0);
      // The dialog is not executed here, so its result stays at Rejected unless the click on OK
      // accepts it.
      EXPECT_NE(dlg.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_EQ(dlg.Basic()->title, "杯赛");
      EXPECT_EQ(dlg.Basic()->linkMan, "李四");
      EXPECT_EQ(dlg.Basic()->contact, "12");
    }
  }
}

TEST(CompeteInfo, IntroductionCountsCharactersAndBytes) {
  Competition comp;
  CSysSetDialog dlg;
  dlg.Prepare(&comp.rec, nullptr);
  QWidget* basic = dlg.Basic();
  std::string chinese;
  // One hundred of these characters take 200 bytes in GBK, two each, while one hundred letters
  // take 100. Both texts must pass; 101 Chinese characters make 202 bytes and must not.
  for (int i = 0; i < 100; ++i) chinese += "赛";
  struct Case {
    std::string text;
    const char* counter;
    bool fits;
  } cases[] = {
      {"", "简介:0/100字", true},
      {chinese, "简介:100/100字", true},  // 200 GBK bytes: the limit exactly
      {std::string(100, 'a'), "简介:100/100字", true},
      {chinese + "赛", "简介:101/100字", false},
  };
  for (const Case& c : cases) {
    Ctl<QPlainTextEdit>(basic, 1044)->setPlainText(QString::fromStdString(c.text));
    EXPECT_EQ(Ctl<QLabel>(basic, 1278)->text().toStdString(), c.counter);
    // Exchange is called directly, so the verdict on the length is read without pressing OK.
    EXPECT_EQ(dlg.Basic()->Exchange(), c.fits) << c.counter;
  }
}

// Enter and Down step to the next field, Up back, Escape keeps the dialog
// open; the introduction box keeps Enter for its lines.
TEST(CompeteInfo, EnterAndArrowsStepThroughFieldsButNotTheIntroduction) {
  Competition comp;
  CSysSetDialog dlg;
  dlg.Prepare(&comp.rec, nullptr);
  // Shown without exec, so the test keeps control. The check after Escape needs a visible dialog
  // to start from.
  dlg.show();
  QWidget* basic = dlg.Basic();
  // sendEvent delivers the key before it returns, so the focus can be checked on the next line
  // without running an event loop.
  auto key = [](QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? QString("\r") : QString());
    QApplication::sendEvent(w, &e);
  };
  auto* title = Ctl<QLineEdit>(basic, 1011);
  title->setFocus();
  key(title, Qt::Key_Return);
  QWidget* next = dlg.focusWidget();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, title);
  key(next, Qt::Key_Up);
  EXPECT_EQ(dlg.focusWidget(), title);
  key(title, Qt::Key_Down);
  EXPECT_EQ(dlg.focusWidget(), next);
  key(next, Qt::Key_Escape);
  EXPECT_TRUE(dlg.isVisible());
  auto* about = Ctl<QPlainTextEdit>(basic, 1044);
  about->setPlainText("a");
  // setPlainText leaves the cursor at the start, where Enter would give "\na" instead of the
  // expected "a\n".
  about->moveCursor(QTextCursor::End);
  about->setFocus();
  key(about, Qt::Key_Return);
  EXPECT_EQ(dlg.focusWidget(), about);
  EXPECT_EQ(about->toPlainText().toStdString(), "a\n");
}

TEST(CompeteInfo, ProvinceWithoutCitiesLeavesEmptyBoxes) {
  // The region files must exist before the dialog fills its boxes from them.
  WriteRegions();
  Competition comp;
  comp.rec.province_id = 12;
  comp.rec.city_id = 101;
  comp.rec.county_id = 1001;
  CSysSetDialog dlg;
  dlg.Prepare(&comp.rec, nullptr);
  QWidget* basic = dlg.Basic();
  EXPECT_EQ(Ctl<QComboBox>(basic, 1208)->currentText().toStdString(), "北京市");
  EXPECT_EQ(Ctl<QComboBox>(basic, 1209)->currentText().toStdString(), "东城区");
  auto* province = Ctl<QComboBox>(basic, 1207);
  province->setCurrentIndex(1);
  // Qt emits `activated` when a user picks an entry, not on setCurrentIndex. It is emitted by hand
  // so that the dialog reacts as to a real choice. Index 1 is province 13, the second row of the
  // file.
  emit province->activated(1);
  EXPECT_EQ(Ctl<QComboBox>(basic, 1208)->count(), 0);
  Click(&dlg, 1);
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Basic()->province_id, 13);
  // The empty city box must replace the old id 101 with -1; keeping it would store a city that
  // belongs to another province.
  EXPECT_EQ(dlg.Basic()->city_id, -1);
  EXPECT_EQ(dlg.Basic()->city_Txt, "");
  RemoveRegions();
}

TEST(CompeteInfo, PartnerAndCommitteePagesKeepMarksForTheSaver) {
  Competition comp;
  CSysSetDialog dlg;
  dlg.Prepare(&comp.rec, nullptr);
  QTreeWidget* pt = dlg.Partners()->Tree();
  // Kind 99 is not shown.
  int shown = 0;
  // Three partners are stored but two are counted, both of the co-organiser kind.
  for (int i = 0; i < pt->topLevelItemCount(); ++i) shown += pt->topLevelItem(i)->childCount();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Row(pt, "协办单位")->text(0).toStdString(), "协办单位[2]");

  // First partner of an empty kind gets number 1; the add dialog's title.
  std::string title;
  pt->setCurrentItem(Row(pt, "主办单位"));
  AnswerEdit("", "新主办", "site", &title);
  // On these pages button 1164 adds, 1117 changes and 1005 deletes. The selected category row
  // supplies the kind, which is why AnswerEdit gets an empty one.
  Click(dlg.Partners(), 1164);
  EXPECT_EQ(title, "合作单位-添加");
  // Taken by reference, so the checks further down see the entries as later additions and
  // deletions leave them.
  auto& entries = dlg.Partners()->Entries();
  EXPECT_EQ(entries.back().number, 1);
  EXPECT_EQ(entries.back().code, 10);

  // An empty name is refused and the dialog stays open.
  pf::test::Ui()->Clear();
  // The first click tries OK with nothing typed. The second one cancels, which is needed for the
  // click that opened the dialog to return.
  WhenModal([](QWidget* d) {
    Click(d, 1);
    EXPECT_EQ(pf::test::Ui()->LastText(), "名称不能为空");
    EXPECT_TRUE(d->isVisible());
    Click(d, 2);
  });
  Click(dlg.Partners(), 1164);
  EXPECT_EQ(Row(pt, "主办单位")->childCount(), 1);

  // A member added and deleted leaves no entry; a stored one deleted keeps its mark.
  pt->setCurrentItem(Row(pt, "主办单位", 0));
  // The answer is queued before the click, because the question is asked and answered while the
  // click is still running.
  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(dlg.Partners(), 1005);
  // Category rows are entries too, so they are left out of the search for the deleted name.
  for (auto& e : entries) EXPECT_FALSE(!e.category && e.name == "新主办");
  pt->setCurrentItem(Row(pt, "协办单位", 0));
  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(dlg.Partners(), 1005);
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "删除-合作单位");
  // The stored partner must remain as exactly one entry flagged as removed, so that the saver can
  // still see which row to delete.
  int removed = 0;
  for (auto& e : entries) removed += e.removed && e.name == "甲";
  EXPECT_EQ(removed, 1);

  // Committee: the first member of a role gets number 0; a change of kind stores 345.
  QTreeWidget* ct = dlg.Committee()->Tree();
  ct->setCurrentItem(Row(ct, "裁判长"));
  AnswerEdit("", "王裁", "139");
  Click(dlg.Committee(), 1164);
  EXPECT_EQ(dlg.Committee()->Entries().back().number, 0);
  // This is the committee member of kind 22 from the fixture. After the change he has to appear
  // under the new category, with the code of that kind.
  ct->setCurrentItem(Row(ct, "组委会主任", 0));
  AnswerEdit("社会体育指导员", "主任", "1");
  Click(dlg.Committee(), 1117);
  EXPECT_EQ(Row(ct, "社会体育指导员")->childCount(), 1);
  for (auto& e : dlg.Committee()->Entries())
    if (e.name == "主任") { EXPECT_EQ(e.code, 345); }
}

TEST(CompeteInfo, OfficialsPageEditsTheRostersInPlace) {
  Competition comp;
  CSysSetDialog dlg;
  dlg.Prepare(&comp.rec, nullptr);
  QTreeWidget* t = dlg.Officials()->Tree();
  ASSERT_EQ(t->topLevelItemCount(), 1);
  EXPECT_EQ(t->topLevelItem(0)->child(0)->text(0).toStdString(), "老李[其它]");
  t->setCurrentItem(t->topLevelItem(0)->child(0));
  std::string preset, title;
  WhenModal([&](QWidget* d) {
    // Read before anything is typed: the dialog must open with the kind the official already has.
    preset = Ctl<QComboBox>(d, 1188)->currentText().toStdString();
    title = d->windowTitle().toStdString();
    Type(d, 1190, "137");
    Click(d, 1);
  });
  Click(dlg.Officials(), 1117);
  EXPECT_EQ(preset, "其它");
  EXPECT_EQ(title, "一队-参赛团队负责人-编辑(更改)");
  tRoops* o = comp.team->Members.GetHead();
  // Only the phone number was typed, so kind 3 must come through the edit unchanged. The roster
  // already holds the new number although OK on the whole dialog was not pressed.
  EXPECT_EQ(o->type, 3);
  EXPECT_EQ(o->TEL, "137");
  // A new official, then both deleted: the stored one keeps its mark.
  AnswerEdit("教练", "小王", "1");
  Click(dlg.Officials(), 1164);
  ASSERT_EQ(comp.team->Members.GetCount(), 2u);
  EXPECT_EQ(comp.team->Members.GetTail()->type, 1);
  // The first child is taken both times, so a deleted official has to leave the tree. In the
  // roster the stored one stays, flagged with bDel, while the new one is removed: the count goes
  // from 2 to 1.
  for (int i = 0; i < 2; ++i) {
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    pf::test::Ui()->SetNextAnswer(IDYES);
    Click(dlg.Officials(), 1005);
  }
  ASSERT_EQ(comp.team->Members.GetCount(), 1u);
  EXPECT_TRUE(comp.team->Members.GetHead()->bDel);
}

TEST(CompeteSave, CancelWritesNothing) {
  Competition comp;
  // The fixture sets "春季赛" in memory without writing it to the file, so file and memory are each
  // compared with their own earlier title.
  std::string before = Q1(comp.db, "SELECT title FROM SysParameter");
  EXPECT_EQ(comp.Save([](CSysSetDialog* d) {
    Type(d->Basic(), 1011, "别的");
    Click(d, 2);
  }),
            0);
  EXPECT_EQ(Q1(comp.db, "SELECT title FROM SysParameter"), before);
  EXPECT_EQ(comp.rec.title, "春季赛");
  EXPECT_EQ(comp.Marker("upEventPartner"), 1);
}

TEST(CompeteSave, OkWritesFileAndMemoryAndResetsMarkers) {
  Competition comp;
  comp.rec.PartnerHead->webID = 0;  // never published
  ASSERT_EQ(comp.Save([](CSysSetDialog* d) {
    // The apostrophe must reach the file as plain text and not end an SQL string; the blank is
    // removed as on the basic page.
    Type(d->Basic(), 1011, "O'Neil 杯");
    QTreeWidget* pt = d->Partners()->Tree();
    pt->setCurrentItem(Row(pt, "协办单位"));
    // The timer is armed while the outer dialog is already modal. The click has to follow at once:
    // with no event loop running in between, the first tick comes inside the add dialog and not on
    // the outer one.
    AnswerEdit("", "丙", "s");
    Click(d->Partners(), 1164);
    pt->setCurrentItem(Row(pt, "支持单位"));
    AnswerEdit("", "丁", "s");
    Click(d->Partners(), 1164);
    Click(d, 1);
  }),
            1);
  EXPECT_EQ(Q1(comp.db, "SELECT title FROM SysParameter"), "O'Neil杯");
  EXPECT_EQ(comp.rec.title, "O'Neil杯");
  // The chain must be ordered by kind and then by number. 丙 takes the free 3 between 2 and 4, and
  // 丁 gets 1 as the first of kind 138. The partner of kind 99, which the page does not show, has
  // to survive the save.
  EXPECT_EQ(comp.Partners(), "12/2:甲 12/3:丙 12/4:乙 99/1:外 138/1:丁 ");
  // Three stored partners plus two new ones.
  EXPECT_EQ(Q1(comp.db, "SELECT count(*) FROM Event_partner"), "5");
  EXPECT_EQ(Q1(comp.db, "SELECT name FROM Event_partner WHERE iType=99"), "外");
  // Markers are reset per part: the partners and the title changed, the committee did not.
  EXPECT_EQ(comp.Marker("upEventPartner"), 0);
  EXPECT_EQ(comp.Marker("upEventCommission"), 1);  // nothing changed there
  EXPECT_EQ(comp.Marker("upEvent"), 0);
}

TEST(CompeteSave, PublishMarkerOfTheCompetitionFollowsIdsNotNames) {
  struct Case {
    std::function<void(CSysSetDialog*)> edit;
    int marker;
  } cases[] = {
      {[](CSysSetDialog*) {}, 1},
      {[](CSysSetDialog* d) { Ctl<QComboBox>(d->Basic(), 1128)->setCurrentIndex(3); }, 0},
  };
  // Without region files the boxes have nothing to offer, so ids of -1 match what the dialog gives
  // back. The old name is then the one regional difference, and it must not count as a change.
  RemoveRegions();
  for (auto& c : cases) {
    Competition comp;
    comp.rec.province_Txt = "旧名";  // only the name differs from what the box gives
    comp.rec.province_id = -1;
    comp.rec.city_id = -1;
    comp.rec.county_id = -1;
    ASSERT_EQ(comp.Save([&](CSysSetDialog* d) {
      c.edit(d);
      Click(d, 1);
    }),
              1);
    EXPECT_EQ(comp.Marker("upEvent"), c.marker);
  }
}

TEST(CompeteSave, LogoIsStoredClearedOrKept) {
  Competition comp;
  // Memory and file start with the same three bytes. They are no image, so a save that leaves the
  // picture alone must carry them through without decoding them.
  comp.rec.Logo.Assign("abc", 3);
  ASSERT_TRUE(comp.db.ExecuteSql("UPDATE SysParameter SET Logo=?", {DbValue(DbValue::Bytes{'a', 'b', 'c'})}));
  ASSERT_EQ(comp.Save([](CSysSetDialog* d) { Click(d, 1); }), 1);
  EXPECT_EQ(Q1(comp.db, "SELECT length(Logo) FROM SysParameter"), "3");
  EXPECT_EQ(comp.rec.Logo.nSize, 3u);
  ASSERT_EQ(comp.Save([](CSysSetDialog* d) {
    Click(d->Basic(), 1334);
    Click(d, 1);
  }),
            1);
  // IFNULL makes a NULL logo and an empty one both read as 0, so the test accepts either way of
  // clearing it.
  EXPECT_EQ(Q1(comp.db, "SELECT IFNULL(length(Logo),0) FROM SysParameter"), "0");
  EXPECT_EQ(comp.rec.Logo.nSize, 0u);
  // A new picture is stored as bytes the image reader takes back.
  std::string png = pf::test::MakeTempDir("logo") + "/p.png";
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(png)));
  ASSERT_EQ(comp.Save([&](CSysSetDialog* d) {
    ASSERT_TRUE(d->Basic()->ChangePicture(png));
    Click(d, 1);
  }),
            1);
  QImage back;
  // The stored bytes need not equal the PNG file, so the test decodes them and compares the
  // picture size. The length in the file is then compared with the one in memory.
  ASSERT_TRUE(back.loadFromData(comp.rec.Logo.pData, static_cast<int>(comp.rec.Logo.nSize)));
  EXPECT_EQ(back.size(), QSize(4, 4));
  EXPECT_EQ(Q1(comp.db, "SELECT length(Logo) FROM SysParameter"), std::to_string(comp.rec.Logo.nSize));
}

TEST(CompeteSave, FailingCompetitionRowLeavesFileAndMemory) {
  Competition comp;
  ASSERT_TRUE(comp.db.ExecuteSql(
      "CREATE TRIGGER no_update BEFORE UPDATE OF title ON SysParameter BEGIN SELECT RAISE(ABORT,'locked'); END"));
  std::string file = Q1(comp.db, "SELECT count(*) FROM Event_partner");
  // The trigger refuses just an update of the title, so the partner deletion could still get
  // through by itself. The row count shows that it did not stay in the file, and the unchanged
  // head pointer that the chain in memory was not replaced.
  Event_partner* head = comp.rec.PartnerHead;
  EXPECT_EQ(comp.Save([](CSysSetDialog* d) {
    Type(d->Basic(), 1011, "新名");
    QTreeWidget* pt = d->Partners()->Tree();
    pt->setCurrentItem(Row(pt, "协办单位", 0));
    pf::test::Ui()->SetNextAnswer(IDYES);
    Click(d->Partners(), 1005);
    Click(d->Basic(), 1334);
    Click(d, 1);
  }),
            0);
  EXPECT_EQ(Q1(comp.db, "SELECT count(*) FROM Event_partner"), file);
  EXPECT_EQ(comp.rec.PartnerHead, head);
  EXPECT_EQ(comp.rec.title, "春季赛");
  EXPECT_EQ(comp.Marker("upEventPartner"), 1);
}

// The whole command on a competition file as the data manager loads it:
// rosters reloaded, the dialog, the rosters saved; a second data manager
// reads back what the first wrote.
TEST(CompeteSave, TheCommandOnAFileAsTheDataManagerLoadsIt) {
  CDateBise db;
  me::fixture::Spec spec;
  const std::string path = pf::test::MakeTempDir("cmd") + "/cmd.kvex";
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  dm.pDateBise = &db;
  // Record, groups and rosters are loaded before the dialog opens, since SetCompete is given the
  // record and the group chain. The rosters are written afterwards by a separate call,
  // UpdataRoots.
  ASSERT_EQ(dm.LoadSysParameter(), 1);
  dm.LoadGroup();
  dm.LoadRoots();
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<CSysSetDialog*>(w);
    // The title, contact person and phone must be filled, because OK refuses the basic page when
    // one of them is empty.
    Type(d->Basic(), 1011, "新杯赛");
    Type(d->Basic(), 1017, "联系人");
    Type(d->Basic(), 1238, "123");
    // The test selects no category row here, so the kind is named in the dialog itself.
    AnswerEdit("主办单位", "主办甲", "site");
    Click(d->Partners(), 1164);
    Click(d, 1);
  });
  ASSERT_EQ(CSysSet().SetCompete(dm.pSysParameter, dm.GroupHead, &db), 1);
  EXPECT_TRUE(dm.UpdataRoots());
  EXPECT_EQ(dm.pSysParameter->title, "新杯赛");
  ASSERT_NE(dm.pSysParameter->PartnerHead, nullptr);
  EXPECT_EQ(dm.pSysParameter->PartnerHead->name, "主办甲");

  // A fresh data manager has none of the first one's memory, so what it shows must come from the
  // file.
  CMainDataSever again;
  again.pDateBise = &db;
  ASSERT_EQ(again.LoadSysParameter(), 1);
  EXPECT_EQ(again.pSysParameter->title, "新杯赛");
  ASSERT_NE(again.pSysParameter->PartnerHead, nullptr);
  EXPECT_EQ(again.pSysParameter->PartnerHead->name, "主办甲");
  EXPECT_EQ(again.pSysParameter->PartnerHead->iType, 10);
  EXPECT_EQ(again.pSysParameter->PartnerHead->number, 1);
}

// The team-ranking tab's "设置" (1203) opens the counted players per group:
// OK on the whole dialog stores the changed number of a team group, Cancel
// puts the number in memory back as well.
TEST(CompeteSave, CountedPlayersPerGroupReachTheFileOnlyWithOk) {
  CDateBise db;
  me::fixture::Spec spec;
  me::fixture::GroupSpec a, b;
  a.name = "甲组";
  b.name = "乙组";
  spec.groupList = {a, b};
  const std::string path = pf::test::MakeTempDir("counted") + "/counted.kvex";
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  dm.pDateBise = &db;
  ASSERT_EQ(dm.LoadSysParameter(), 1);
  dm.LoadGroup();
  dm.LoadRoots();
  fGroup* g = dm.GroupHead;
  ASSERT_NE(g, nullptr);
  // Of the two groups the test marks just this one as a team group, which is why the list is
  // expected to have a single row.
  g->bTroop = 1;
  const std::string stored = "SELECT iThs FROM [Group] WHERE id=" + std::to_string(g->id);
  const std::string before = Q1(db, stored);
  // Changed in memory only, so that memory and file can be told apart after Cancel: memory must go
  // back to 2, and the file must still hold `before`.
  g->iThs = 2;
  // Cancel (2) comes before OK (1), because the OK pass leaves 5 in both memory and file and the
  // Cancel checks would no longer hold.
  for (int button : {2, 1}) {
    bool offered = false;
    WhenModal([&offered, button](QWidget* w) {
      auto* d = qobject_cast<CSysSetDialog*>(w);
      ASSERT_NE(d, nullptr);
      auto* sum = d->findChild<QCheckBox*>("ctl1135");
      auto* counts = d->findChild<QPushButton*>("ctl1203");
      ASSERT_NE(sum, nullptr);
      ASSERT_NE(counts, nullptr);
      // A click and not setChecked, so that handlers of the clicked signal run as well.
      if (!sum->isChecked()) sum->click();
      // isHidden looks at the button's own state. isVisible would also be false when the button
      // merely lies on a tab that is not in front.
      offered = !counts->isHidden() && counts->isEnabled();
      // WhenModal would accept the outer dialog, which is itself modal, so this timer skips `d`
      // and waits for another one. It starts before the click, because the click blocks while the
      // list is open.
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [timer, d] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == d) return;
        timer->stop();
        timer->deleteLater();
        auto* dlg = qobject_cast<QDialog*>(m);
        auto* t = m->findChild<QTableWidget*>();
        if (!dlg || !t || t->rowCount() != 1) {
          ADD_FAILURE() << "not the counted-players list";
          if (dlg) dlg->reject();
          return;
        }
        t->setCurrentCell(0, 1);
        t->edit(t->model()->index(0, 1));
        auto* editor = m->findChild<QLineEdit*>();
        if (!editor) {
          ADD_FAILURE() << "no cell editor";
          dlg->reject();
          return;
        }
        editor->setText("5");
        // Accepted while the cell editor is still open: the 5 must be taken over although the cell
        // was not left first.
        dlg->accept();
      });
      timer->start(5);
      // The timer deletes itself once it has met a dialog, so it is watched through a QPointer
      // that turns null then. If it is still active after the click, no list opened, and it is
      // deleted before it can run later with an outdated `d`.
      QPointer<QTimer> watch(timer);
      counts->click();
      if (watch && watch->isActive()) {
        ADD_FAILURE() << "the counted-players dialog did not open";
        delete watch.data();
      }
      Type(d->Basic(), 1011, "杯赛");
      Type(d->Basic(), 1017, "联系人");
      Type(d->Basic(), 1238, "123");
      Click(d, button);
    });
    const int saved = CSysSet().SetCompete(dm.pSysParameter, dm.GroupHead, &db);
    EXPECT_TRUE(offered);
    EXPECT_EQ(saved, button == 1 ? 1 : 0);
    // With Cancel the 5 typed in the list is dropped and memory returns to 2. With OK it reaches
    // both memory and file.
    EXPECT_EQ(g->iThs, button == 1 ? 5 : 2) << button;
    EXPECT_EQ(Q1(db, stored), button == 1 ? "5" : before);
  }
}
