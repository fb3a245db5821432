// Bad input on the organiser's road gets a clear word and writes nothing,
// and an action that fails says so: entrants, manual pairing, the booklet,
// card results and imported titles, from a competition the wizard made.
#include "match_day.h"

#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>

#include "commands.h"
#include "converted_text.h"
#include "edit_actions.h"
#include "matchedit/levels.h"
#include "matchedit/myword.h"

namespace {

using namespace md;

class EntryRoadTest : public MatchDayTest {
 protected:
  void TearDown() override {
    ui::SetClipboardReader(nullptr);
    ui::SetShellOpener(nullptr);
    SetWordDocumentOpener(nullptr);
    MatchDayTest::TearDown();
  }
};

// A nameless entrant is refused with its message and nothing is stored.
TEST_F(EntryRoadTest, ANamelessEntrantIsRefused) {
  NewCompetition("无名");
  bool stayed = false;
  std::string said;
  dialogs->On("CPlayEdit", [&](QDialog* d) {
    Ctl<QLineEdit>(d, "1042")->setText("  ");
    pf::test::Ui()->Clear();
    Press(d, "1");
    stayed = d->isVisible();
    said = pf::test::Ui()->LastText();
    Press(d, "2");
  });
  Ctl<QPushButton>(Roster(), "addButton")->click();
  Settle(20);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(said, "姓名不能为空");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement"), 0);
}

// In 人工编排 a typed number that is no entrant, pasted lines beyond the
// boards and pasted numbers that are no entrant are named, not dropped.
TEST_F(EntryRoadTest, ManualPairingNamesWhatItCannotApply) {
  NewCompetition("人工");
  AddByHand(Players(4, 2));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  std::remove(pf::JoinPath(GetDocumentsDir(), "PasetSet.ini").c_str());
  ui::SetClipboardReader(
      [] { return std::string("1\tA\t\t\t2:0\t\t\tB\t4\r\n2\tA\t\t\t0:2\t\t\tB\t99\r\n3\tA\t\t\t1:1\t\t\tB\t4"); });
  std::string typed, pasted;
  dialogs->On("CPasetSet", [](QDialog* s) { Press(s, "1"); });
  dialogs->On("CArtificalBpDLG", [&](QDialog* d) {
    auto* grid = Ctl<QTableView>(d, "1040");
    pf::test::Ui()->Clear();
    grid->model()->setData(grid->model()->index(0, 1), "77", Qt::EditRole);
    Settle(10);
    typed = pf::test::Ui()->LastText();
    pf::test::Ui()->Clear();
    Press(d, "1335");
    pasted = pf::test::Ui()->LastText();
    Press(d, "2");
  });
  Panel("1277")->click();
  Settle(20);
  EXPECT_NE(typed.find("“77”不是本组的参赛者"), std::string::npos) << typed;
  EXPECT_NE(pasted.find("第2行: 编号99不是本组的参赛者"), std::string::npos) << pasted;
  EXPECT_NE(pasted.find("第3行: 没有对应的台次"), std::string::npos) << pasted;
}

// 生成秩序册 says where the booklet went, whether or not a word processor
// opened it, and opens its folder on request; a folder nothing opens is
// named.
TEST_F(EntryRoadTest, TheBookletSaysWhereItWasWritten) {
  NewCompetition("秩序册");
  AddByHand(Players(4, 2));
  std::vector<std::string> docs, shells;
  SetWordDocumentOpener([&](const std::string& p) {
    docs.push_back(p);
    return false;  // no word processor here
  });
  ui::SetShellOpener([&](const std::string& t) {
    shells.push_back(t);
    return false;
  });
  RegisterDataEditingActions();  // the program's commands, as at its start
  dialogs->On("COfficialProgram", [](QDialog* d) { Press(d, "1"); });
  dialogs->On("CSeleGroup", [](QDialog* d) { Press(d, "1"); });
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  Nav()->OnCommand(ID_PROGRAMME);
  Settle(30);
  ASSERT_EQ(docs.size(), 1u);
  const auto said = pf::test::Ui()->Messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].text.find(docs[0]), std::string::npos) << said[0].text;
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0], GetDocumentsDir());
  EXPECT_NE(said[1].text.find(shells[0]), std::string::npos) << said[1].text;
  EXPECT_TRUE(std::filesystem::exists(docs[0]));
}

// With the traditional language, the booklet made through the window from a
// competition the wizard made prints its own texts (headings, the schedule
// table) in traditional Chinese, as a word processor reads it.
TEST_F(EntryRoadTest, TheTraditionalBookletPrintsTraditionalTexts) {
  NewCompetition("春季賽");
  AddByHand(Players(4, 2));
  std::vector<std::string> docs;
  SetWordDocumentOpener([&](const std::string& p) {
    docs.push_back(p);
    return true;
  });
  RegisterDataEditingActions();
  dialogs->On("COfficialProgram", [](QDialog* d) { Press(d, "1"); });
  dialogs->On("CSeleGroup", [](QDialog* d) {
    auto* groups = Ctl<QTreeWidget>(d, "1142");
    ASSERT_NE(groups, nullptr);
    for (int i = 0; i < groups->topLevelItemCount(); ++i) groups->topLevelItem(i)->setCheckState(0, Qt::Checked);
    Press(d, "1");
  });
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  pf::SetLanguage(pf::Lang::Traditional);
  Nav()->OnCommand(ID_PROGRAMME);
  Settle(30);
  pf::SetLanguage(pf::Lang::Simplified);
  ASSERT_EQ(docs.size(), 1u) << pf::test::Ui()->LastText();
  if (!pf::test::HaveSoffice()) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  const std::string text = pf::test::ConvertedText(docs[0]);
  ASSERT_FALSE(text.empty()) << "conversion failed: " << docs[0];
  // White space is taken out of the converted text.
  const struct {
    const char *traditional, *simplified;
  } texts[] = {{"競賽組織機構", "竞赛组织机构"}, {"競賽程序", "竞赛程序"}, {"一、比賽時間:", "一、比赛时间:"},
               {"輪次", "轮次"},                 {"備註", "备注"},         {"第1輪", "第1轮"},
               {"參賽人員:", "参赛人员:"}};
  for (const auto& t : texts) {
    EXPECT_NE(text.find(t.traditional), std::string::npos) << t.traditional << "\n" << text;
    EXPECT_EQ(text.find(t.simplified), std::string::npos) << t.simplified;
  }
}

// A document or help that nothing on this machine opens is named in a
// message.
TEST_F(EntryRoadTest, WhatNothingOpensIsNamed) {
  es::SetShellHook([](const std::string&, const std::string&) { return false; });
  pf::test::Ui()->Clear();
  EXPECT_FALSE(es::ShellExecute("open", "/x/帮助.chm"));
  EXPECT_NE(pf::test::Ui()->LastText().find("/x/帮助.chm"), std::string::npos) << pf::test::Ui()->LastText();
}

// Imported titles the level table does not know are listed before the
// entrants are written, and the organiser's choice is stored.
TEST_F(EntryRoadTest, UnknownTitlesAreListedAtTheImport) {
  svc.InitSettings();  // the level table, as at the program's start
  NewCompetition("称号");
  ASSERT_NE(Dm()->LevelHead, nullptr);
  const std::string known = Dm()->LevelHead->Title;
  const std::string unknown = "业余9段";
  ASSERT_EQ(levels::FindLevelIn(Dm()->LevelHead, unknown), nullptr);
  std::vector<std::string> listed;
  dialogs->On("CUnknownTitles", [&](QDialog* d) {
    auto* list = Ctl<QTableWidget>(d, "titleList");
    for (int r = 0; r < list->rowCount(); ++r) listed.push_back(list->item(r, 0)->text().toStdString());
    Ctl<QComboBox>(d, "title0")->setCurrentText(QString::fromStdString(known));
    Press(d, "1");
  });
  Import({{"甲", "队1", unknown}, {"乙", "队1", known}, {"丙", "队2", unknown}}, true);
  EXPECT_EQ(listed, std::vector<std::string>{unknown});
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE RRating=?", {known}), 3);
}

}  // namespace

namespace {

// Before the match every entrant is in: the status bar counts the entrants
// of a workbook import as in play at once, as it does those added by hand,
// and again after the file is opened anew.
TEST_F(EntryRoadTest, ImportedEntrantsCountAsInPlayBeforeTheMatch) {
  NewCompetition("导入在赛");
  Import(md::Players(7, 3));
  ASSERT_EQ(Dm()->PlayerSum, 7);
  EXPECT_EQ(Frame().StatusCounter(2).toStdString(), "在赛人数: 7");
  AddByHand({{"手工", "队1"}});
  EXPECT_EQ(Frame().StatusCounter(2).toStdString(), "在赛人数: 8");
  frame.reset();
  Settle(20);
  ASSERT_TRUE(Open(path));
  Frame();
  Settle(80);
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛人数: 8");
  EXPECT_EQ(Frame().StatusCounter(2).toStdString(), "在赛人数: 8");
}

}  // namespace
