// The rule-set manager and selector, driven by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "eventsetup/RankingScheme.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/SysSet.h"
#include "platform/profile.h"
#include "rulesets_support.h"

using rt::Click;
using rt::Ctl;

namespace {

// The default is the last of three positions, so deleting or moving that row shows what becomes of
// the mark. ID1 leaves out ToopType, so ID2 alone is a fixed-board team set, and the filtered
// chooser below relies on that.
const char* const kThree =
    "[Default]\nid=2\n"
    "[ID0]\nTitle=甲\nBpType=0\n"
    "[ID1]\nTitle=乙\nBpType=1\nBsType=1\n"
    "[ID2]\nTitle=丙\nBpType=5\nBsType=1\nToopType=1\n";

// Makes the row both the current one and the sole selected one, so the buttons act on it whichever
// of the two they read.
void Select(CRankingScheme& dlg, int row) {
  auto* t = Ctl<QTableWidget>(&dlg, CRankingScheme::kList);
  t->clearSelection();
  t->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Collects the shown cell texts rather than the titles, so the "*" of the default row is part of
// the result. One comparison then checks count, order and default together.
std::vector<std::string> Names(CRankingScheme& dlg) {
  std::vector<std::string> out;
  for (int r = 0; r < dlg.RowCount(); ++r) out.push_back(dlg.CellText(r, CRankingScheme::kColName));
  return out;
}

// Stands in for the design dialog and accepts at once. The two titles it sets differ by isNew, so
// the list afterwards shows which button reached it with which flag.
class FakeDesigner : public es::RuleSetDesigner {
 public:
  bool Design(es::RuleSet& rs, bool isNew, QWidget*) override {
    // isNew adds 1 or 0, so one Add and one Change leave 1.
    news += isNew;
    rs.Title = isNew ? "新方案" : rs.Title + "改";
    return true;
  }
  int news = 0;
};

}  // namespace

// Each row combines other keys, and the table gives the text expected for them. Row 2 sets only
// fGhs_h=3, so the second triple reads 3.0, 1.0, 0.0 with the missing values at their defaults,
// while the first is all defaults. BpType=4 has no name and shows as 未知. Row 1 has bPtf=0, so its
// tie-break list "4;" stays out of the ranking text.
TEST(RankingScheme, ColumnTexts) {
  rt::WriteStore(
      "[ID0]\nTitle=个人\nBsType=0\nToopType=1\nfGhs=2\nfGhh=1\nfGhf=0\nbPtf=1\nsPtfFormat=0;1;\n"
      "[ID1]\nTitle=定台\nBpType=5\nBsType=1\nToopType=1\nbTmcType=7\nfGhs_c=3\nfGhh_c=1.5\nfGhf_c=0\n"
      "bGmcType=1\nbPtf=0\nsPtfFormat=4;\n"
      "[ID2]\nTitle=总分\nBpType=4\nBsType=1\nToopType=0\nfGhs_h=3\n"
      "[ID3]\nTitle=其它\nBpType=3\nBsType=1\nToopType=2\n"
      "[ID4]\nTitle=普通\n");
  CRankingScheme dlg(nullptr, nullptr);
  // Stops here on a wrong count, because the loop below reads up to row 4.
  ASSERT_EQ(dlg.RowCount(), 5);
  struct Case {
    int row, col;
    const char* want;
  } cases[] = {
      {0, CRankingScheme::kColName, "*个人"},
      {0, CRankingScheme::kColMethod, "积分编排制"},
      {0, CRankingScheme::kColType, "个人赛"},
      {0, CRankingScheme::kColScoring, "场胜:2.0 和:1.0 负:0.0"},  // still read as fixed boards
      {4, CRankingScheme::kColScoring, "胜:2.0 和:1.0 负:0.0"},
      {4, CRankingScheme::kColRanking, "总得分;"},
      {0, CRankingScheme::kColRanking, "总得分;0;1;"},
      {1, CRankingScheme::kColName, "定台"},
      {1, CRankingScheme::kColMethod, "团体对抗赛"},
      {1, CRankingScheme::kColType, "团赛(定台制)-队员先后手自定义"},
      {1, CRankingScheme::kColScoring, "场胜:3.0 和:1.5 负:0.0"},
      {1, CRankingScheme::kColRanking, "积分;"},
      {2, CRankingScheme::kColMethod, "未知"},
      {2, CRankingScheme::kColType, "团赛(队员总分制)"},
      {2, CRankingScheme::kColScoring, "先(胜:2.0 和:1.0 负:0.0)后(胜:3.0 和:1.0 负:0.0)"},
      {3, CRankingScheme::kColMethod, "单败淘汰"},
      {3, CRankingScheme::kColType, "团赛(定台制)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dlg.CellText(c.row, c.col), c.want) << c.row << "/" << c.col;
  EXPECT_EQ(dlg.Row(1).match.bTmcType, 2);  // a position past the list is lowered to its last entry
  // Reads the widget itself, where the loop went through CellText, so a table filled with other
  // texts would show up.
  EXPECT_EQ(Ctl<QTableWidget>(&dlg, CRankingScheme::kList)->item(0, 2)->text().toStdString(), "个人赛");
}

// The default is kept as a position, not tied to a rule set: moves leave the mark where it is, and
// deleting the row under it sends it back to 0.
TEST(RankingScheme, DeleteMoveAndDefaultPosition) {
  rt::WriteStore(kThree);
  auto ui = pf::test::Ui();
  {
    // The block ends this dialog before the store is written afresh for the moves below.
    CRankingScheme dlg(nullptr, nullptr);
    EXPECT_EQ(Names(dlg), (std::vector<std::string>{"甲", "乙", "*丙"}));
    Click(&dlg, CRankingScheme::kDelete);  // nothing chosen
    EXPECT_EQ(ui->LastText(), "请在列表上选择项目");
    EXPECT_EQ(dlg.RowCount(), 3);

    // Drops the "nothing chosen" message, so that at(0) is the delete question.
    ui->Clear();
    ui->SetNextAnswer(IDCANCEL);
    Select(dlg, 2);
    Click(&dlg, CRankingScheme::kDelete);
    EXPECT_EQ(ui->Messages().at(0).text, "丙 是否要删除?");
    EXPECT_EQ(ui->Messages().at(0).caption, "注意你正在删除多个方案");
    EXPECT_EQ(dlg.RowCount(), 3);
    ui->SetNextAnswer(IDOK);
    // Clicked without another Select: the refused delete must have left row 2 chosen.
    Click(&dlg, CRankingScheme::kDelete);
    EXPECT_EQ(Names(dlg), (std::vector<std::string>{"*甲", "乙"}));  // the default falls back to 0
    Click(&dlg, CRankingScheme::kOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  // Read back as plain sections. An ID2 left behind would follow ID1 without a gap and come back
  // as a third rule set at the next load.
  pf::ProfileFile saved;
  saved.Load(es::RuleSetStorePath());
  EXPECT_EQ(saved.Get("Default", "id"), "0");
  EXPECT_EQ(saved.Get("ID1", "Title"), "乙");
  EXPECT_FALSE(saved.HasSection("ID2"));

  rt::WriteStore(kThree);
  CRankingScheme dlg(nullptr, nullptr);
  Select(dlg, 2);
  Click(&dlg, CRankingScheme::kUp);  // the mark stays on position 2
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"甲", "丙", "*乙"}));
  // The selection goes with the moved row, so the next click lifts 丙 again, from 1 to 0, and not
  // the row that took its place.
  EXPECT_EQ(Ctl<QTableWidget>(&dlg, CRankingScheme::kList)->currentRow(), 1);
  Click(&dlg, CRankingScheme::kUp);
  Click(&dlg, CRankingScheme::kUp);  // the first row goes no higher
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"丙", "甲", "*乙"}));
  Select(dlg, 0);
  Click(&dlg, CRankingScheme::kSetDefault);
  EXPECT_EQ(dlg.DefaultPos(), 0);
  // Cancel writes nothing, not even the default position.
  const std::string before = rt::StoreBytes();
  Click(&dlg, CRankingScheme::kCancel);
  EXPECT_EQ(rt::StoreBytes(), before);
}

// A rule set passed as second argument turns the manager into a chooser: other title and button
// text, no editing buttons, no default mark, and OK fills that rule set instead of saving.
TEST(RankingScheme, SelectionModePicksWithoutWriting) {
  rt::WriteStore(kThree);
  const std::string before = rt::StoreBytes();
  es::RuleSet chosen;
  CRankingScheme dlg(nullptr, &chosen);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "请选择棋规");
  EXPECT_EQ(Ctl<QAbstractButton>(&dlg, CRankingScheme::kOk)->text().toStdString(), "选用");
  for (int id : {CRankingScheme::kAdd, CRankingScheme::kChange, CRankingScheme::kDelete, CRankingScheme::kImport,
                 CRankingScheme::kExport, CRankingScheme::kSetDefault})
    EXPECT_TRUE(Ctl(&dlg, id)->isHidden()) << id;
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"甲", "乙", "丙"}));
  Select(dlg, 1);
  // 乙 moves from row 1 to row 0 before OK. The result must still be 乙; taking the old index 1
  // would give 甲.
  Click(&dlg, CRankingScheme::kUp);
  Click(&dlg, CRankingScheme::kOk);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(chosen.Title, "乙");
  EXPECT_EQ(chosen.match.BpType, 1);
  // The move changed the dialog's list alone; accepting the choice leaves the stored order as it
  // was.
  EXPECT_EQ(rt::StoreBytes(), before);

  CRankingScheme filtered(nullptr, &chosen, 2, 0);  // fixed-board teams only
  EXPECT_EQ(Names(filtered), (std::vector<std::string>{"丙"}));
}

TEST(RankingScheme, FailedSaveKeepsStoreAndDialog) {
  rt::WriteStore(kThree);
  const std::string before = rt::StoreBytes();
  CRankingScheme dlg(nullptr, nullptr);
  // isVisible() is false for a dialog that was not shown, so without this the check that it stays
  // open could not pass.
  dlg.show();
  Select(dlg, 0);
  pf::test::Ui()->SetNextAnswer(IDOK);
  Click(&dlg, CRankingScheme::kDelete);
  // Takes the place of the real file write and fails with a text of its own, which must turn up in
  // the message to the user.
  es::SetRuleSetFileWriter([](const std::string&, const std::string&, std::string* err) {
    if (err) *err = "no space";
    return false;
  });
  Click(&dlg, CRankingScheme::kOk);
  // Null brings back the normal writer. It has to come before the second OK, which is expected to
  // save.
  es::SetRuleSetFileWriter(nullptr);
  EXPECT_EQ(pf::test::Ui()->LastText(), "棋规无法保存:\nno space");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(rt::StoreBytes(), before);
  Click(&dlg, CRankingScheme::kOk);  // the edits are still there to save
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(es::LoadRuleSetStore(es::RuleSetStorePath()).rows.size(), 2u);
}

// Both dialog hooks name the same file, so the import reads what the export has just written. The
// second half opens a new dialog after setting a designer, since the first had its Add and Change
// buttons disabled.
TEST(RankingScheme, ExportImportAndTheDesigner) {
  rt::WriteStore(kThree);
  const std::string dir = pf::test::MakeTempDir("prg");
  es::SaveFileRequest asked;
  es::SetSaveFileDialogHook([&](const es::SaveFileRequest& req, std::string& chosen) {
    asked = req;
    chosen = pf::JoinPath(dir, "out.prg");
    return true;
  });
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
    chosen = pf::JoinPath(dir, "out.prg");
    return true;
  });
  {
    CRankingScheme dlg(nullptr, nullptr);
    EXPECT_FALSE(Ctl(&dlg, CRankingScheme::kAdd)->isEnabled());  // no designer yet
    EXPECT_FALSE(Ctl(&dlg, CRankingScheme::kChange)->isEnabled());
    Select(dlg, 2);
    Click(&dlg, CRankingScheme::kExport);
    // Row 2 is the default and shows as "*丙", but the suggested file name is the bare title.
    EXPECT_EQ(asked.fileName, "丙");
    EXPECT_EQ(asked.filter, "编排方案 (*.prg)|*.prg||");
    Click(&dlg, CRankingScheme::kImport);
    // An imported rule set goes to the end of the list; the lines below read it at position 3.
    ASSERT_EQ(dlg.RowCount(), 4);
    EXPECT_EQ(dlg.Row(3).Title, "丙");
    EXPECT_EQ(dlg.Row(3).match.BpType, 5);
    EXPECT_EQ(dlg.Row(3).match.ToopType, 1);
  }
  // The hooks are global and hold references to this test's locals, so they are removed before the
  // test ends.
  es::SetSaveFileDialogHook(nullptr);
  es::SetOpenFileDialogHook(nullptr);

  auto designer = std::make_shared<FakeDesigner>();
  es::SetRuleSetDesigner(designer);
  CRankingScheme dlg(nullptr, nullptr);
  ASSERT_TRUE(Ctl(&dlg, CRankingScheme::kAdd)->isEnabled());
  Click(&dlg, CRankingScheme::kAdd);
  Select(dlg, 0);
  Click(&dlg, CRankingScheme::kChange);
  es::SetRuleSetDesigner(nullptr);
  // The imported row is missing because the first dialog was closed without OK and so saved
  // nothing.
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"甲改", "乙", "*丙", "新方案"}));
  EXPECT_EQ(designer->news, 1);
}

TEST(RankingScheme, FacadeOpensTheManager) {
  rt::WriteStore(kThree);
  const std::string before = rt::StoreBytes();
  std::string title;
  // SetRankingScheme blocks in a modal dialog. The timer is queued first and fires inside that
  // dialog's event loop, where it reads the title and presses Cancel so that the call returns.
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    title = dlg->windowTitle().toStdString();
    Click(dlg, CRankingScheme::kCancel);
  });
  CSysSet().SetRankingScheme(nullptr);
  EXPECT_EQ(title, "棋规管理");
  EXPECT_EQ(rt::StoreBytes(), before);
}

TEST(RankingScheme, AUserWithoutAStoreStartsFromTheShippedOne) {
  // With a store of the user's own in place, the shipped file would not be the one read.
  std::remove(es::RuleSetStorePath().c_str());
  const std::string prog = pf::test::MakeTempDir("prog");
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(prog, "RankinSchem.ini"), "[ID0]\nTitle=随程序\n"));
  setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
  CRankingScheme dlg(nullptr, nullptr);
  // The list was read during construction, so the variable can go at once and does not reach later
  // tests. The shipped file has no Default section, hence the mark on position 0.
  unsetenv("TAVRIX_PROGRAM_DIR");
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"*随程序"}));
}
